/*
 * Turns printf-style messages into finished strings and passes them to a Log. SystemLog sends
 * system lines to one outlet chosen at construction and progress text to standard error.
 * CapturedLog keeps both kinds in separate lists behind one mutex and hands out copies.
 */
#include "platform/Log.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

// Measures with one vsnprintf pass, then prints into a string of that size; a formatting error
// gives an empty text.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0) return {};
    // The extra byte holds the terminator: "abc" needs 3, gets 4 and is cut back to 3.
    std::string text(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

void writeWhole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void LogPrintf(Log& log, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = vformat(format, args);
    va_end(args);
    log.system(level, line);
}

void ErrPrintf(Log& log, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    log.progress(text);
}

void LogAndErrPrintf(Log& log, int level, ErrEnd end, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    log.system(level, text);
    // Added after the system log has the text, so only standard error gets the extra newline.
    if (end == ErrEnd::Newline) text.push_back('\n');
    log.progress(text);
}

// Mirroring replaces syslog: exactly one of the two flags is set.
SystemLog::SystemLog(bool mirrorSystemLog)
    : mirror_(mirrorSystemLog), useSyslog_(!mirrorSystemLog) {
    if (useSyslog_) openlog("zibyop", LOG_PID, LOG_USER);
}

SystemLog::~SystemLog() {
    if (useSyslog_) closelog();
}

void SystemLog::system(int level, std::string_view line) {
    if (useSyslog_) {
        // The line goes in as an argument, so percent signs in it are not read as a format; the
        // precision bounds a view that may lack a terminator.
        syslog(level, "%.*s", static_cast<int>(line.size()), line.data());
    }
    if (mirror_) {
        // Lower numbers are more severe: level 3 gives [err], level 6 [info].
        std::string text = level <= kLogError ? "[err] " : "[info] ";
        text.append(line);
        if (text.back() != '\n') text.push_back('\n');
        // Held until the whole text is written, so messages from different threads do not mix.
        std::lock_guard lock(stderrMutex_);
        writeWhole(STDERR_FILENO, text);
    }
}

void SystemLog::progress(std::string_view text) {
    std::lock_guard lock(stderrMutex_);
    writeWhole(STDERR_FILENO, text);
}

void CapturedLog::system(int level, std::string_view line) {
    std::lock_guard lock(mutex_);
    system_.push_back({level, std::string(line)});
}

void CapturedLog::progress(std::string_view text) {
    std::lock_guard lock(mutex_);
    progress_.emplace_back(text);
}

std::vector<CapturedLog::Line> CapturedLog::systemLines() const {
    std::lock_guard lock(mutex_);
    return system_;
}

std::vector<std::string> CapturedLog::progressTexts() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

bool CapturedLog::hasSystem(int level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(system_.begin(), system_.end(),
                       [&](const Line& l) { return l.level == level && l.text == text; });
}

bool CapturedLog::hasProgress(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::find(progress_.begin(), progress_.end(), text) != progress_.end();
}

int CapturedLog::indexOfSystem(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < system_.size(); ++i) {
        if (system_[i].text == text) return static_cast<int>(i);
    }
    return -1;
}

void CapturedLog::clear() {
    std::lock_guard lock(mutex_);
    system_.clear();
    progress_.clear();
}
