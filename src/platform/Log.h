#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Levels of the system log that the station uses.
constexpr int kLogError = 3;
constexpr int kLogInfo = 6;

// The station's two diagnostic outlets: the system log, and progress text on standard error.
class Log {
  public:
    virtual ~Log() = default;
    virtual void system(int level, std::string_view line) = 0;
    virtual void progress(std::string_view text) = 0;
};

// printf-style front ends; every message text of the station goes through one of these.
void LogPrintf(Log& log, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ErrPrintf(Log& log, const char* format, ...) __attribute__((format(printf, 2, 3)));

// How a message said on both outlets ends on standard error: as the system log has it, or
// with a newline after it.
enum class ErrEnd { AsLogged, Newline };

// One message on both outlets, formatted once so that the two texts cannot drift apart: the
// system log line first, then the same text on standard error.
void LogAndErrPrintf(Log& log, int level, ErrEnd end, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Production: syslog(3) and standard error. With mirrorSystemLog the system log lines are
// written to standard error as well, for a user watching the simulator.
class SystemLog : public Log {
  public:
    explicit SystemLog(bool mirrorSystemLog = false);
    ~SystemLog() override;
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    void system(int level, std::string_view line) override;
    void progress(std::string_view text) override;

  private:
    bool mirror_;
    bool useSyslog_;
    std::mutex stderrMutex_;
};

// Tests: keeps every line so that a test can hold the station to its exact words.
class CapturedLog : public Log {
  public:
    struct Line {
        int level;
        std::string text;
    };

    void system(int level, std::string_view line) override;
    void progress(std::string_view text) override;

    std::vector<Line> systemLines() const;
    std::vector<std::string> progressTexts() const;
    bool hasSystem(int level, std::string_view text) const;
    bool hasProgress(std::string_view text) const;
    // Position of the first system line equal to text, or -1.
    int indexOfSystem(std::string_view text) const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Line> system_;
    std::vector<std::string> progress_;
};
