/*
 * Answers frequency queries on a pseudo-terminal. The thread in run() cuts its input into groups
 * of five bytes and replies to those whose last byte is the read opcode, using atomics that the
 * setters may change at any time. Framing is by count alone, so the sender must send whole
 * commands.
 */
#include "sim/trx/Ft817.h"

#include <cstddef>

namespace {

// It only answers: the thread sleeps on its line until a byte or a stop.
constexpr int kFt817IdleWaitMs = 500;

// Keeps only the last two decimal digits: 142 gives 0x42.
uint8_t bcd(int32_t value) {
    return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10));
}

}  // namespace

Ft817::~Ft817() {
    stop();
}

void Ft817::setFrequency(int32_t hz) {
    hz_ = hz;
}

void Ft817::setSilent(bool silent) {
    silent_ = silent;
}

void Ft817::setBadNibble(bool bad) {
    bad_ = bad;
}

void Ft817::run() {
    uint8_t command[5];
    size_t have = 0;
    while (running()) {
        uint8_t chunk[32];
        const size_t got = pty_.read(chunk, sizeof chunk, kFt817IdleWaitMs);
        for (size_t i = 0; i < got; ++i) {
            command[have++] = chunk[i];
            if (have < 5) continue;
            have = 0;
            if (command[4] != 0x03 || silent_) continue;
            // 14234560 Hz gives 1423456, sent as 01 42 34 56.
            const int32_t tens = hz_.load() / 10;  // eight digits of 10 Hz
            uint8_t answer[5] = {bcd(tens / 1'000'000), bcd(tens / 10'000), bcd(tens / 100),
                                 bcd(tens), 0x01};
            if (bad_) answer[2] = 0x3A;
            pty_.write(answer, sizeof answer);
            answers_.fetch_add(1);
        }
    }
}
