/*
 * Turns key-press texts into timed presses on the simulated key lines. ParseKeyPress checks and
 * converts one text; ScheduleKeyPresses then turns its seconds into clock microseconds. The ranges
 * are checked only while parsing, so presses built by hand must already respect them.
 */
#include "sim/io/KeyScript.h"

#include <cmath>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/SimulatedGpio.h"

namespace {

// The whole text must be a number: "abc" and "1.5x" leave strtod short of the end, and an overflow
// to infinity fails isfinite.
bool number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

}  // namespace

// "2.5:3" gives key 3 at 2.5 s with the default hold; "2.5:3:" fails on its empty hold. press
// changes only on success.
bool ParseKeyPress(const std::string& text, KeyPress& press) {
    const size_t first = text.find(':');
    if (first == std::string::npos) return false;
    const size_t second = text.find(':', first + 1);
    const std::string keyText = text.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    KeyPress parsed;
    double key = 0;
    if (!number(text.substr(0, first), parsed.atSeconds) || parsed.atSeconds < 0 ||
        parsed.atSeconds > 86400.0 * 365)
        return false;
    if (!number(keyText, key) || key != std::floor(key) || key < 1 || key > 6) return false;
    parsed.key = static_cast<int>(key);
    if (second != std::string::npos && (!number(text.substr(second + 1), parsed.holdSeconds) ||
                                        parsed.holdSeconds <= 0 || parsed.holdSeconds > 3600))
        return false;
    press = parsed;
    return true;
}

void ScheduleKeyPresses(SimulatedGpio& gpio, Clock& clock, const std::vector<KeyPress>& presses) {
    // Read once, so that all presses count from the same moment.
    const int64_t startUs = clock.monotonicUs();
    for (const KeyPress& press : presses) {
        const int64_t downUs = startUs + static_cast<int64_t>(press.atSeconds * 1e6);
        gpio.holdKey(press.key, downUs, downUs + static_cast<int64_t>(press.holdSeconds * 1e6));
    }
}
