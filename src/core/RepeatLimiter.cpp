/*
 * Counts the lines of each kind under one lock to decide which are said.
 */
#include "core/RepeatLimiter.h"

int RepeatLimiter::admit(std::string_view kind, int64_t nowMs) {
    std::lock_guard lock(mutex_);
    Kind* found = nullptr;
    for (Kind& k : kinds_) {
        if (k.name == kind) found = &k;
    }
    if (found == nullptr) found = &kinds_.emplace_back(Kind{std::string(kind)});
    Kind& k = *found;
    // The 21st line is withheld if it comes less than 10000 ms after the last one said.
    if (k.said >= kFreeLines && nowMs - k.lastSaidMs < kWindowMs) {
        ++k.withheld;
        return -1;
    }
    const int withheld = k.withheld;
    ++k.said;
    k.withheld = 0;
    k.lastSaidMs = nowMs;
    return withheld;
}
