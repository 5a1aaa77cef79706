/*
 * Runs shell commands and reports an exit status with an errno value. SystemShell starts real
 * processes, and its read also collects their standard output. ScriptedShell starts none: it
 * records each command and replies from a prepared list, under a mutex.
 */
#include "platform/Shell.h"

#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Turns a wait status into one number as shells do: exit code 3 stays 3, death by signal 9 gives
// 137, and -1 means the command could not be started or waited for.
int exitStatus(int raw) {
    if (raw == -1) return -1;
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
}

}  // namespace

ShellResult SystemShell::run(const std::string& command) {
    // Cleared so that an error left by an earlier call is not reported as this command's.
    errno = 0;
    const int raw = std::system(command.c_str());
    // Saved at once, before another call can change it.
    const int error = errno;
    const int status = exitStatus(raw);
    return {status, status != 0 ? error : 0};
}

ShellResult SystemShell::read(const std::string& command, std::string& output) {
    output.clear();
    errno = 0;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, errno};
    std::array<char, 512> chunk{};
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), n);
    // Closing the pipe waits for the command to end, which is the only way to get its status.
    const int status = exitStatus(::pclose(pipe));
    return {status, status != 0 ? errno : 0};
}

// Appends without looking for duplicates, and lookup takes the first match, so a second answer to
// the same command has no effect; change replaces it.
void ScriptedShell::answer(const std::string& command, Answer reply) {
    std::lock_guard lock(mutex_);
    answers_.emplace_back(command, std::move(reply));
}

void ScriptedShell::change(const std::string& command, Answer reply) {
    std::lock_guard lock(mutex_);
    for (auto& [text, answer] : answers_) {
        if (text == command) {
            answer = std::move(reply);
            return;
        }
    }
    answers_.emplace_back(command, std::move(reply));
}

ScriptedShell::Answer ScriptedShell::lookup(const std::string& command) {
    std::lock_guard lock(mutex_);
    // Recorded before the search, so commands without a prepared answer are listed too.
    commands_.push_back(command);
    for (const auto& [text, reply] : answers_) {
        if (text == command) return reply;
    }
    return {};
}

ShellResult ScriptedShell::run(const std::string& command) {
    const Answer reply = lookup(command);
    return {reply.status, reply.error};
}

ShellResult ScriptedShell::read(const std::string& command, std::string& output) {
    const Answer reply = lookup(command);
    output = reply.output;
    return {reply.status, reply.error};
}

std::vector<std::string> ScriptedShell::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void ScriptedShell::clear() {
    std::lock_guard lock(mutex_);
    // The prepared answers stay; only the record of commands is emptied.
    commands_.clear();
}
