/*
 * Keeps the temperatures and the date text in works up to date for the refresh. Both readers can
 * be called on every pass, as each returns early: ReadCPUTemp until its due time, ReadDataOra
 * while the second is unchanged. ReadCPUTemp runs an external command and picks the numbers out of
 * its first two output lines, storing only what parses.
 */
#include "ui/Readers.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "core/Works.h"

namespace {

// The shell's statuses for a command it could not start: not found, not executable; -1 when
// the shell itself did not start.
bool couldNotStart(const ShellResult& result) {
    return result.status < 0 || result.status == 126 || result.status == 127;
}

// The number at the start of text, or false when there is none.
bool parseNumber(const std::string& text, float& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    const float parsed = std::strtof(start, &end);
    // strtof leaves end at the start when it finds no number; text after a number is ignored, and
    // value is written only on success.
    if (end == start) return false;
    value = parsed;
    return true;
}

std::string_view lineOf(std::string_view output, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t newline = output.find('\n', start);
        // With fewer lines than asked for the result is empty, which parses as no number.
        if (newline == std::string_view::npos) return {};
        start = newline + 1;
    }
    const size_t end = output.find('\n', start);
    return output.substr(start, end == std::string_view::npos ? end : end - start);
}

}  // namespace

void ReadCPUTemp(Works& works) {
    const int64_t now = works.sys.clock->monotonicUs();
    if (now < works.cpuTempDueUs.load()) return;
    // Moved on before the command runs, so a failing command also waits out the interval instead
    // of being started on every pass.
    works.cpuTempDueUs = now + kCpuTempIntervalUs;

    std::string output;
    const ShellResult result = works.sys.shell->read(kCpuTempCommand, output);
    if (couldNotStart(result)) {
        // exchange returns the old flag, so only the first failure in a row is logged; a later
        // successful start clears the flag and allows a new message.
        if (works.cpuTempFailLogged.exchange(1) == 0) {
            LogAndErrPrintf(*works.sys.log, kLogError, ErrEnd::Newline,
                            "can't run %s: status %d, error %d; temperatures kept", kCpuTempCommand,
                            result.status, result.error);
        }
        return;
    }
    works.cpuTempFailLogged = 0;

    float value = 0;
    if (parseNumber(std::string(lineOf(output, 0)), value)) works.cpuTemp = value;
    // "temp=47.2'C": the four characters from the sixth on.
    const std::string_view gpuLine = lineOf(output, 1);
    // The size test comes first because substr throws when its start lies beyond the end. A
    // reading of 100.0 is cut to "100." and still parses as 100.
    if (gpuLine.size() > 5 && parseNumber(std::string(gpuLine.substr(5, 4)), value))
        works.gpuTemp = value;
}

void ReadDataOra(Works& works) {
    const time_t now = works.sys.clock->wallTime();
    if (now == works.dateTextSec.load()) return;
    works.dateTextSec = now;
    std::tm local{};
    char text[80] = {};
    if (localtime_r(&now, &local) == nullptr) return;
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    works.dateText.set(text);
}

// The multiplication is done in float, so nothing is lost in the division: 50 gives 450 / 5 + 32 =
// 122.
float ConversionCelsius_to_Fahrenheit(float celsius) {
    return celsius * 9 / 5 + 32;
}
