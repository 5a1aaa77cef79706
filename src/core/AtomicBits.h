#pragma once

#include <atomic>

// Clears some bits of a shared flag word and sets others in one step, so that no other
// thread ever sees the word with the old bits gone and the new ones not yet there. Returns
// the word as it was before.
template <typename T>
T ChangeBits(std::atomic<T>& flags, T clear, T set) {
    T before = flags.load();
    while (!flags.compare_exchange_weak(before, static_cast<T>((before & ~clear) | set))) {
    }
    return before;
}

// The same, but only while every bit of required is set and every bit of forbidden clear;
// false when the word no longer allows the change (another thread got there first).
template <typename T>
bool ChangeBitsIf(std::atomic<T>& flags, T required, T forbidden, T clear, T set) {
    T before = flags.load();
    do {
        if ((before & required) != required || (before & forbidden) != 0) return false;
    } while (!flags.compare_exchange_weak(before, static_cast<T>((before & ~clear) | set)));
    return true;
}
