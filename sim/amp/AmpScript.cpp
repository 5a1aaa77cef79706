/*
 * Reads timed script steps and plays them against a running controller from a thread of its own.
 * Parsing does the checking: a step is accepted only if its value fits its action, and applying it
 * then converts the value without looking again. The runner sorts the steps, sleeps until each is
 * due and can be woken early by its destructor. A new action therefore needs a rule in valueFits()
 * as well as a branch in ApplyAmpScriptStep().
 */
#include "sim/amp/AmpScript.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/ThreadName.h"
#include "sim/amp/AmpController.h"

namespace {

bool toNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "5W" fails here. value is overwritten
    // even then.
    return *end == '\0';
}

bool toInteger(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 takes the prefix into account: "0x1F" is 31, and "010" is octal 8.
    value = std::strtol(text.c_str(), &end, 0);
    return *end == '\0';
}

// How many times a refusal or a broken reply is repeated: enough to reach the link's retry
// limit several times over, not a number that silences the controller for good.
constexpr long kMaxScriptRepeats = 1000;

bool toRepeatCount(const std::string& text, long& count) {
    return toInteger(text, count) && count >= 1 && count <= kMaxScriptRepeats;
}

// "PREFIX" or "PREFIX*COUNT": the prefix ends at the last '*'.
bool splitRefusal(const std::string& value, std::string& prefix, long& count) {
    // "ST*3" refuses three commands starting with ST, and "*5" has an empty prefix and refuses any
    // five. Without a '*' the whole value is the prefix.
    const size_t star = value.rfind('*');
    prefix = value.substr(0, star);
    count = 1;
    return star == std::string::npos || toRepeatCount(value.substr(star + 1), count);
}

bool valueFits(const AmpScriptStep& step) {
    const std::string& a = step.action;
    double number = 0;
    long integer = 0;
    std::string prefix;
    if (a == "silent" || a == "talk" || a == "reset") return step.value.empty();
    if (a == "corrupt") return step.value.empty() || toRepeatCount(step.value, integer);
    if (a == "refuse") return splitRefusal(step.value, prefix, integer);
    if (a == "drive") return toNumber(step.value, number) && number >= 0 && number <= 200;
    if (a == "swr") return toNumber(step.value, number) && number >= 1 && number <= 100;
    if (a == "tuner") return step.value == "0" || step.value == "1";
    if (a == "model") return step.value == "60" || step.value == "120";
    // The upper limit keeps the value well inside the int32_t it is cast to later.
    if (a == "freq") return toInteger(step.value, integer) && integer >= 0 && integer < 100000000;
    if (a == "sensor1" || a == "sensor2") {
        // -1 hands the sensor back to the model; 4095 is the top of the 12-bit converter.
        return toInteger(step.value, integer) && integer >= -1 && integer <= 4095;
    }
    if (a == "protect") return toInteger(step.value, integer) && integer >= 0 && integer <= 255;
    return false;
}

}  // namespace

// "12.5:refuse=ST*3" becomes 12.5, "refuse" and "ST*3". Only the first ':' and the first '='
// split, so the value may contain either. step may be partly filled when the result is false.
bool ParseAmpScriptStep(const std::string& text, AmpScriptStep& step) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    if (!toNumber(text.substr(0, colon), step.atSeconds) || step.atSeconds < 0) return false;
    const std::string actionAndValue = text.substr(colon + 1);
    const size_t equals = actionAndValue.find('=');
    step.action = actionAndValue.substr(0, equals);
    step.value = equals == std::string::npos ? std::string() : actionAndValue.substr(equals + 1);
    return valueFits(step);
}

// Expects a step that ParseAmpScriptStep() accepted. An unknown action matches no branch and does
// nothing.
void ApplyAmpScriptStep(AmpController& c, const AmpScriptStep& step) {
    const std::string& a = step.action;
    const std::string& v = step.value;
    if (a == "silent") c.goSilent(true);
    if (a == "talk") c.goSilent(false);
    if (a == "corrupt")
        c.corruptNextCrc(v.empty() ? 1 : static_cast<int>(std::strtol(v.c_str(), nullptr, 0)));
    if (a == "reset") c.microReset();
    if (a == "refuse") {
        std::string prefix;
        long times = 1;
        splitRefusal(v, prefix, times);
        c.refuse(prefix, static_cast<int>(times));
    }
    if (a == "drive") c.transmit(std::strtof(v.c_str(), nullptr));
    if (a == "swr") c.setLoadSwr(std::strtof(v.c_str(), nullptr));
    if (a == "tuner") c.useTunerLoad(v == "1");
    if (a == "model") c.setModel120(v == "120");
    if (a == "freq") c.setFrequency(static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 0)));
    if (a == "sensor1" || a == "sensor2") {
        // The script numbers the sensors from 1, the model from 0: sensor1 is the board, sensor2
        // the heat sink.
        c.forceSensor(a == "sensor1" ? 0 : 1, static_cast<int>(std::strtol(v.c_str(), nullptr, 0)));
    }
    if (a == "protect") c.raiseProtection(static_cast<uint8_t>(std::strtol(v.c_str(), nullptr, 0)));
}

AmpScriptRunner::AmpScriptRunner(AmpController& controller, std::vector<AmpScriptStep> steps) {
    // Stable, so steps with the same time keep the order in which they were given.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& x, const auto& y) { return x.atSeconds < y.atSeconds; });
    // The thread owns the steps but only refers to the controller, which must outlive this runner.
    thread_ = std::thread([this, &controller, steps = std::move(steps)] {
        SetThisThreadName("sim-ampscript");
        const auto start = std::chrono::steady_clock::now();
        for (const AmpScriptStep& step : steps) {
            // Each time is taken from the common start, so the delay of one step does not add to
            // the next.
            const auto at = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(step.atSeconds));
            std::unique_lock lock(mutex_);
            // True means stopping; false means the time has come. The predicate is tested first,
            // so even an overdue step is skipped once the runner is stopping.
            if (wake_.wait_until(lock, at, [this] { return stopping_; })) return;
            // Released first, so the destructor can set stopping_ while the step waits for the
            // controller's own lock.
            lock.unlock();
            ApplyAmpScriptStep(controller, step);
        }
    });
}

AmpScriptRunner::~AmpScriptRunner() {
    {
        // Setting the flag under the mutex keeps the thread from missing the wake-up between its
        // test and its sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A step already being applied is finished; later ones are dropped.
    if (thread_.joinable()) thread_.join();
}
