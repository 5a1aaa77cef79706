#include "core/Works.h"
#include "ui/Gpio.h"
#include "ui/PanelState.h"

namespace {

constexpr double kFirstRepeatsSeconds = 0.1;
constexpr int kFirstRepeats = 14;
constexpr double kFastRepeatSeconds = 0.02;
// The hint shows this long before the long action, so that the operator can still let go.
constexpr double kHintLeadSeconds = 0.15;

bool othersReleased(const KeyPoll& keys, int self) {
    for (int k = 0; k < gpio_pin::kKeys; ++k)
        if (k != self && keys.stable[k] == 0) return false;
    return true;
}

// One key at a time: a level that has differed for kDebounceCount cycles is taken on the next
// one, unless another key is down. A bounce back to the stable level keeps the count.
void debounce(KeyPoll& keys, uint32_t levels) {
    for (int k = 0; k < gpio_pin::kKeys; ++k) {
        const int level = (levels >> gpio_pin::key(k + 1)) & 1;
        if (level == keys.stable[k]) continue;
        if (keys.counter[k] < kDebounceCount) {
            ++keys.counter[k];
        } else if (othersReleased(keys, k)) {
            keys.stable[k] = level;
            keys.counter[k] = 0;
        }
    }
}

double thresholdSeconds(int repeats) {
    if (repeats == 0) return TIME_LONG_PRESS.load();
    return repeats <= kFirstRepeats ? kFirstRepeatsSeconds : kFastRepeatSeconds;
}

}  // namespace

KeyPoll::KeyPoll() {
    for (int k = 0; k < gpio_pin::kKeys; ++k) {
        stable[k] = 1;
        previous[k] = -1;
        counter[k] = 0;
    }
}

void PollKeys(Works& works, KeyPoll& keys, uint32_t levels, int64_t nowUs,
              const KeyDispatcher& dispatch) {
    debounce(keys, levels);
    for (int k = 0; k < gpio_pin::kKeys; ++k) {
        const uint32_t mask = 1u << k;
        const bool down = keys.stable[k] == 0;
        if (keys.started == 0 && down) {
            keys.startUs = nowUs;
            keys.started |= mask;
        }
        if ((keys.started & mask) != 0 && down && (keys.fired & mask) == 0) {
            const double elapsed = static_cast<double>(nowUs - keys.startUs) / 1e6;
            const double threshold = thresholdSeconds(keys.repeats);
            if (elapsed > threshold - kHintLeadSeconds)
                works.hintFlags.fetch_or(kHintFlagSecondFunction);
            if (elapsed > threshold) {
                if (dispatch(works, k + 1, static_cast<int>(keys.fired | mask)) != 0) {
                    keys.startUs = nowUs;
                    ++keys.repeats;
                } else {
                    keys.fired |= mask;
                }
            }
        }
        if (keys.stable[k] != keys.previous[k]) {
            if (!down) {
                // A tap acts on release; the first sample after start is no release.
                if ((keys.fired & mask) == 0 && keys.previous[k] != -1) dispatch(works, k + 1, 0);
                keys.started &= ~mask;
                keys.fired &= ~mask;
                keys.repeats = 0;
            }
            keys.previous[k] = keys.stable[k];
        }
    }
}
