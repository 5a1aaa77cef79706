// The values of the settings menu: ranges, steps and clamps of every entry, and when each is
// saved. The actions and the network entries live beside this file.
#include <algorithm>

#include "amp/AmpState.h"
#include "core/CommandQueue.h"
#include "core/Setup.h"
#include "core/Works.h"
#include "tuner/TunerState.h"
#include "ui/Edit.h"
#include "ui/EditEntries.h"

namespace {

constexpr int kBanksMin = 2, kBanksMax = 20;
constexpr int32_t kPeriodStep = 10, kPeriodMin = 10, kPeriodMax = 9999;
constexpr float kSwrStep = 0.01f, kSwrMax = 10.0f;
constexpr uint8_t kChoiceMax = 4;  // time-out and screen-saver choices 0..4
constexpr int32_t kPeakStep = 10, kPeakMax = 5000;
constexpr float kAlarmStep = 0.1f, kAlarmMin = 20.0f;
constexpr double kLongPressStep = 0.1, kLongPressMin = 0.3, kLongPressMax = 5.0;
constexpr double kOffsetStep = 0.1;
constexpr int32_t kRefLevelStep = 10, kRefPosMax = 10;
constexpr int32_t kPointDivMax = 20;

bool isStep(int operation) {
    return operation == kEditMinus || operation == kEditPlus;
}
bool isMove(int operation) {
    return operation == kEditLeft || operation == kEditRight;
}
// Everything but minus counts as 1, so callers test isStep first; without that, left and right
// would step up.
int sign(int operation) {
    return operation == kEditMinus ? -1 : 1;
}

template <typename T>
void toggle(std::atomic<T>& value) {
    // Any value other than 0 becomes 0. The read and the write are two separate atomic operations,
    // so this suits a setting changed by one thread at a time.
    value = value == 0 ? 1 : 0;
}

// A 0/1 setting: every key but ENTER toggles it, ENTER saves it.
int toggleEntry(Works& works, std::atomic<uint8_t>& value, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
    } else {
        toggle(value);
    }
    return 0;
}

// Wraps at both ends: minus at 2 gives 1 and so 20, plus at 20 gives 21 and so 2. Left and right
// save just as ENTER does.
int maxBank(Works& works, int operation) {
    if (isStep(operation)) {
        int banks = works.MAXbank + sign(operation);
        if (operation == kEditMinus && banks < kBanksMin) banks = kBanksMax;
        if (operation == kEditPlus && banks > kBanksMax) banks = kBanksMin;
        works.MAXbank = banks;
    } else {
        writeSetup(works);
    }
    return 0;
}

// Serves two entries. With toggled given, every key but ENTER flips that switch; with nullptr,
// minus and plus change the period. ENTER does the same for both: it queues the sensor command for
// the amplifier and saves.
int freqSensor(Works& works, std::atomic<uint8_t>* toggled, int operation) {
    if (operation == kEditEnter) {
        IncPNTIn_CMDLinear(kCmdFreqSensor, works);
        writeSetup(works);
        return 0;
    }
    if (toggled != nullptr) {
        toggle(*toggled);
        return 0;
    }
    // The limit is tested before the step: 20 goes down to 10, and 10 stays.
    if (operation == kEditMinus && works.FreqPeriodTime > kPeriodMin)
        works.FreqPeriodTime -= kPeriodStep;
    if (operation == kEditPlus && works.FreqPeriodTime <= kPeriodMax)
        works.FreqPeriodTime += kPeriodStep;
    // Only the period may repeat while its key is held; a repeating toggle would flip back and
    // forth.
    return isStep(operation) ? 1 : 0;
}

int autoTuneMode(Works& works, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
    } else {
        // The whole of tuneFlags is replaced, not one bit: the result is kTuneFlagEnabled alone or
        // 0, so the flags of a search under way are dropped too.
        works.tuneFlags = (works.tuneFlags & kTuneFlagEnabled) == 0 ? kTuneFlagEnabled : 0;
    }
    return 0;
}

int attenuatorTune(Works& works, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
    } else {
        // Counts 0, 1, 2, 3 and back to 0 on each key but ENTER, minus included.
        works.AttenuatorTune = works.AttenuatorTune >= 3 ? 0 : works.AttenuatorTune + 1;
    }
    return 0;
}

// Target SWR: 0 (off) or 1.00..10.00; a step into the gap below 1.00 lands on its far side.
int targetSwr(Works& works, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
        return 0;
    }
    float swr = works.SWRescAutoTune;
    if (operation == kEditMinus) {
        swr -= kSwrStep;
        // From 1.00 a minus gives 0.99 and so 0, which is off; from 0 a plus gives 0.01, which the
        // other branch lifts to 1.00.
        if (swr < 1.0f) swr = 0;
    } else if (operation == kEditPlus) {
        swr += kSwrStep;
        if (swr < 1.0f) swr = 1.0f;
    }
    works.SWRescAutoTune = std::clamp(swr, 0.0f, kSwrMax);
    return 1;
}

// A choice of five (0..4): plus cycles, minus stops at 0.
int choiceEntry(Works& works, std::atomic<uint8_t>& value, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
    } else if (isStep(operation)) {
        // The cast to a byte lets one test cover both ends: 0 - 1 becomes 255 and 4 + 1 is 5, both
        // above 4, so both give 0.
        const auto next = static_cast<uint8_t>(value + sign(operation));
        value = next > kChoiceMax ? 0 : next;
    }
    return 0;
}

int atuInstalled(Works& works, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
        return 0;
    }
    // The exclusive or flips the no-tuner bit alone and keeps the other bits of TUNEenabled.
    // Despite the log text, the setup is written only at ENTER.
    const uint8_t flags = works.TUNEenabled ^ kTuneEnabledNoTuner;
    works.TUNEenabled = flags;
    ErrPrintf(*works.sys.log, "----------> SAVE ATU: 0x%0X\n", flags);
    return 0;
}

// Moves by 10 with no limit applied here. ENTER changes nothing and does not save.
int refLevel(Works& works, int operation) {
    if (isStep(operation)) works.RefLevel += sign(operation) * kRefLevelStep;
    return 0;
}

int refPos(Works& works, int operation) {
    // Stops at 0 and at 10 instead of wrapping; ENTER does not save here either.
    if (operation == kEditMinus && works.RefPos > 0) --works.RefPos;
    if (operation == kEditPlus && works.RefPos < kRefPosMax) ++works.RefPos;
    return 0;
}

// Points per division in the steps 1, 2, 5, 10, 20.
int pointDiv(Works& works, int operation) {
    int32_t div = works.PointDiv;
    if (operation == kEditMinus && div > 1) div /= 2;
    if (operation == kEditPlus && div < kPointDivMax) div *= 2;
    // Doubling leaves the series in one place: 2 * 2 gives 4, which becomes 5 here. On the way
    // down integer division fits by itself, as 5 / 2 is 2.
    if (div == 4) div = 5;
    works.PointDiv = div;
    return 0;
}

int offsetPlot(Works& works, int operation) {
    if (isStep(operation)) {
        // No limit is applied to the offset; operations other than minus and plus save it.
        works.OffsetPlot = works.OffsetPlot + sign(operation) * kOffsetStep;
    } else {
        writeSetup(works);
    }
    return 1;
}

int peakRelease(Works& works, int operation) {
    if (isStep(operation)) {
        // Clamped rather than wrapped: plus at 5000 stays at 5000 and minus at 0 stays at 0.
        TimerPeakSec = std::clamp(TimerPeakSec + sign(operation) * kPeakStep, 0, kPeakMax);
    } else {
        writeSetup(works);
    }
    return 1;
}

// A temperature alarm set point: 20 °C up to the highest the amplifier allows.
int alarmSetPoint(Works& works, std::atomic<float>& point, int operation) {
    if (operation == kEditEnter) {
        writeSetup(works);
        return 0;
    }
    float value = point;
    if (isStep(operation)) value += sign(operation) * kAlarmStep;
    // The upper limit comes last and so wins if MaxTempAllowed is ever below 20: with 15 allowed,
    // the set point becomes 15. std::clamp would not do, as it requires the low bound not to
    // exceed the high one. Left and right skip the step but still pass through both limits.
    value = std::max(value, kAlarmMin);
    value = std::min(value, static_cast<float>(works.MaxTempAllowed));
    point = value;
    return 1;
}

int longPress(Works& works, int operation) {
    if (isStep(operation)) {
        // Worked out in a local, so TIME_LONG_PRESS never holds a value beyond its limits, even
        // briefly: plus at 5.0 gives 5.1 here and 5.0 is stored.
        double seconds = TIME_LONG_PRESS + sign(operation) * kLongPressStep;
        if (seconds < kLongPressMin) seconds = kLongPressMin;
        if (seconds > kLongPressMax) seconds = kLongPressMax;
        TIME_LONG_PRESS = seconds;
    } else {
        writeSetup(works);
    }
    return 0;
}

// Entries whose action needs item 0 (the only item each entry has): for every key, or for
// every key but left and right.
bool needsItem0(int index, int operation) {
    // An entry not listed acts whatever the item is. In the second group left and right pass even
    // with another item selected, so on entry 18 they still toggle the value.
    switch (index) {
        case 8:
        case 27:
            return true;
        case 18:
        case 19:
        case 21:
        case 22:
        case 23:
        case 25:
        case 28:
        case 29:
        case 30:
            return !isMove(operation);
        default:
            return false;
    }
}

}  // namespace

int ModifyParameter(Works& works, int operation) {
    // Several handlers take whatever is not ENTER as a key press, so an operation outside the enum
    // must stop here; otherwise a 7 would flip a toggle.
    if (operation < kEditEnter || operation > kEditRight) return 0;
    // Read once, so that the item check and the switch act on the same entry even if the menu
    // moves meanwhile.
    const int index = works.menuIdx;
    if (works.menuItem != 0 && needsItem0(index, operation)) return 0;
    switch (index) {
        case 0:
            return maxBank(works, operation);
        case 1:
            return freqSensor(works, &works.FreqSensIn, operation);
        case 2:
            // Without a switch to toggle, the same handler edits FreqPeriodTime.
            return freqSensor(works, nullptr, operation);
        case 3:
            return autoTuneMode(works, operation);
        case 4:
            return attenuatorTune(works, operation);
        case 5:
            return targetSwr(works, operation);
        case 6:
            return choiceEntry(works, works.AutoTuneMaxCicli, operation);
        case 7:
            return atuInstalled(works, operation);
        case 8:
            return EditRemoteMode(works, operation);
        case 9:
        case 10:
        case 11:
        case 12:
            // The index goes along because the four entries share one handler, which picks the
            // address by it.
            return EditAddress(works, index, operation);
        case 13:
            return refLevel(works, operation);
        case 14:
            return refPos(works, operation);
        case 15:
            return pointDiv(works, operation);
        case 16:
            return offsetPlot(works, operation);
        case 17:
            return toggleEntry(works, works.ViewTimeStr, operation);
        case 18:
            return toggleEntry(works, works.TempMode, operation);
        case 19:
            return toggleEntry(works, works.EnablePwrPeak, operation);
        case 20:
            return peakRelease(works, operation);
        case 21:
            return alarmSetPoint(works, works.MaxTemperature, operation);
        case 22:
            return alarmSetPoint(works, works.MaxTemperature2, operation);
        case 23:
            return toggleEntry(works, works.PowerUnits, operation);
        case 24:
            return choiceEntry(works, works.SaveScreenIdx, operation);
        case 25:
            return EditFactoryDefault(works, operation);
        case 26:
            return longPress(works, operation);
        case 27:
            return EditOffHw(works, operation);
        case 28:
            return EditFwUpdate(works, operation);
        case 29:
            return EditUiUpdate(works, operation);
        case 30:
            return EditRemoteService(works, operation);
        default:
            return 0;
    }
}
