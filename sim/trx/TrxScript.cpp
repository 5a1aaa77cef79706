/*
 * Parses timed script steps and applies them to the simulated transceiver or CAT peer.
 * ParseScriptStep checks the general form against lists of action names, which the two peer
 * parsers supply; the matching Apply function then turns the step into calls on the peer.
 * TrxScriptRunner knows nothing of the actions: it sorts the steps and hands each one to its
 * callback on its own thread when it is due. Destroying the runner ends the wait and joins that
 * thread.
 */
#include "sim/trx/TrxScript.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <initializer_list>

#include "platform/ThreadName.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxController.h"

bool ParseScriptStep(const std::string& text, TrxScriptStep& step,
                     std::initializer_list<const char*> withValue,
                     std::initializer_list<const char*> bare) {
    const size_t colon = text.find(':');
    // A leading colon must be refused here: strtod would read the empty text as 0 with nothing
    // left over.
    if (colon == std::string::npos || colon == 0) return false;
    char* end = nullptr;
    const std::string at = text.substr(0, colon);
    const double seconds = std::strtod(at.c_str(), &end);
    if (*end != '\0' || seconds < 0 || seconds > 86400) return false;
    const std::string actionAndValue = text.substr(colon + 1);
    const size_t equals = actionAndValue.find('=');
    // The step is filled in before the action is checked, so its content counts only when the
    // result is true.
    step.atSeconds = seconds;
    step.action = actionAndValue.substr(0, equals);
    step.value = equals == std::string::npos ? std::string() : actionAndValue.substr(equals + 1);
    // The presence of '=' picks the list, even with nothing after it: "stop=" is refused, and so
    // is "freq" alone.
    const auto& names = equals == std::string::npos ? bare : withValue;
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return step.action == name; });
}

namespace {

long number(const std::string& value) {
    return std::strtol(value.c_str(), nullptr, 10);
}

}  // namespace

bool ParseTrxScriptStep(const std::string& text, TrxScriptStep& step) {
    if (!ParseScriptStep(text, step, {"freq", "vfo", "mode", "garbage", "an"}, {"stop", "stream"}))
        return false;
    // Only the value of "an" is checked while parsing; the other values are converted when the
    // step is applied.
    return step.action != "an" || step.value == "0" || step.value == "1";
}

bool ParseFt817ScriptStep(const std::string& text, TrxScriptStep& step) {
    return ParseScriptStep(text, step, {"freq"}, {"silent", "talk", "badnibble", "goodnibble"});
}

void ApplyTrxScriptStep(TrxController& trx, const TrxScriptStep& step) {
    if (step.action == "freq") {
        trx.setFrequency(static_cast<int32_t>(number(step.value)));
    } else if (step.action == "vfo") {
        trx.setActiveVfo(step.value == "B" || step.value == "b" ? 1 : 0);
    } else if (step.action == "mode") {
        // The parameter frame has four bits for the mode, so 17 is stored as 1.
        const int mode = static_cast<int>(number(step.value)) & 0x0F;
        // The active VFO is looked up when the step is applied, so an earlier "vfo" step decides
        // which mode changes.
        trx.withRadio([mode](TrxRadio& r) { (r.vfoSel == 0 ? r.modeA : r.modeB) = mode; });
    } else if (step.action == "garbage") {
        // Clamped before the cast, since a negative count would become a huge size_t.
        trx.sendGarbage(static_cast<size_t>(std::clamp(number(step.value), 0L, 100000L)));
    } else if (step.action == "an") {
        trx.setAnRequest(step.value == "1");
    } else if (step.action == "stop") {
        trx.setStreaming(false);
    } else if (step.action == "stream") {
        trx.setStreaming(true);
    }
}

void ApplyFt817ScriptStep(Ft817& ft817, const TrxScriptStep& step) {
    if (step.action == "freq") {
        ft817.setFrequency(static_cast<int32_t>(std::clamp(number(step.value), 0L, 999'999'990L)));
    } else if (step.action == "silent" || step.action == "talk") {
        ft817.setSilent(step.action == "silent");
    } else if (step.action == "badnibble" || step.action == "goodnibble") {
        ft817.setBadNibble(step.action == "badnibble");
    }
}

TrxScriptRunner::TrxScriptRunner(std::vector<TrxScriptStep> steps,
                                 std::function<void(const TrxScriptStep&)> apply) {
    if (steps.empty()) return;
    // Stable, so steps with the same time run in the order they were given.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; });
    thread_ = std::thread([this, steps = std::move(steps), apply = std::move(apply)] {
        SetThisThreadName("sim-trxscript");
        // Due times are all counted from this one start, so a slow step does not push back the
        // later ones.
        const auto start = std::chrono::steady_clock::now();
        for (const auto& step : steps) {
            const auto due =
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(step.atSeconds));
            std::unique_lock lock(mutex_);
            // True means the runner is stopping, false that the step is due. A step already
            // overdue runs without waiting.
            if (wake_.wait_until(lock, due, [this] { return stopping_; })) return;
            // Released so that the destructor can set stopping_ during apply. It still joins, so
            // it waits for a running apply to return, and apply must not destroy the runner
            // itself.
            lock.unlock();
            apply(step);
        }
    });
}

TrxScriptRunner::~TrxScriptRunner() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}
