#pragma once

#include <mutex>
#include <string>
#include <vector>

// Outcome of one fixed shell command: its exit status and, when it failed, the system error
// number of the moment (the station reports both).
struct ShellResult {
    int status = 0;
    int error = 0;
};

// The system's command interpreter, reached only for the station's fixed command texts.
class Shell {
  public:
    virtual ~Shell() = default;
    virtual ShellResult run(const std::string& command) = 0;
    // Runs a command and collects what it prints.
    virtual ShellResult read(const std::string& command, std::string& output) = 0;
};

// Production: /bin/sh through system(3) and popen(3).
class SystemShell : public Shell {
  public:
    ShellResult run(const std::string& command) override;
    ShellResult read(const std::string& command, std::string& output) override;
};

// Tests: records every command and answers from a script. A command without an answer
// succeeds with no output.
class ScriptedShell : public Shell {
  public:
    struct Answer {
        int status = 0;
        int error = 0;
        std::string output;
    };

    void answer(const std::string& command, Answer reply);
    // Replaces the answer to command (a device unplugged, say), or adds it.
    void change(const std::string& command, Answer reply);
    ShellResult run(const std::string& command) override;
    ShellResult read(const std::string& command, std::string& output) override;
    std::vector<std::string> commands() const;
    void clear();

  private:
    Answer lookup(const std::string& command);

    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::pair<std::string, Answer>> answers_;
};
