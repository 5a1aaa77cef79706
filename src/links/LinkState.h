#pragma once

#include <atomic>
#include <cstdint>

// Fields of the transceiver links and the receiver stream.
struct LinkState {
    std::atomic<int32_t> catFD{0};
    std::atomic<int32_t> serFD{0};
    std::atomic<int32_t> catSerFD{0};
    std::atomic<int32_t> catFreq{0};
    std::atomic<int32_t> serTimeoutHold{0};
    std::atomic<int32_t> Divide{0};
};
