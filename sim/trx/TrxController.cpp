/*
 * Plays the transceiver on its line. Callers change the radio, the stream settings or the queued
 * bytes under mutex_; the thread in run() sleeps until a frame is due or something wakes it, feeds
 * complete commands to command(), then lets emitDue send queued bytes and due frames. Log output,
 * the drive callback and line writes come after the lock is released, so they do not hold up the
 * setters.
 */
#include "sim/trx/TrxController.h"

#include <algorithm>

#include "platform/Log.h"

namespace {

// Nothing due: the thread sleeps on its line until a byte, a scripted change or a stop.
constexpr int kTrxIdleWaitMs = 500;
// Longest text kept without a ';'; beyond it the text is dropped, or pending_ would grow without
// end.
constexpr size_t kRunawayCommand = 64;

}  // namespace

TrxController::TrxController(Log* traffic) : SimPeer("sim-trx"), traffic_(traffic) {}

TrxController::~TrxController() {
    stop();
}

// Counts both intervals from the start; with streaming already on, the first frames then come one
// interval later instead of at once.
void TrxController::beforeStart() {
    lastParameters_ = lastSpectrum_ = std::chrono::steady_clock::now();
}

void TrxController::onDrive(std::function<void(float)> drive) {
    std::lock_guard lock(mutex_);
    drive_ = std::move(drive);
}

void TrxController::setTuneWatts(float watts) {
    std::lock_guard lock(mutex_);
    tuneWatts_ = watts;
}

void TrxController::setFrequency(int32_t hz) {
    int vfo = 0;
    {
        std::lock_guard lock(mutex_);
        vfo = radio_.vfoSel;
        (vfo == 0 ? radio_.freqA : radio_.freqB) = hz;
    }
    if (traffic_ != nullptr)
        ErrPrintf(*traffic_, "trx sim: VFO %c %d Hz\n", vfo == 0 ? 'A' : 'B', hz);
}

void TrxController::setVfoFrequency(int vfo, int32_t hz) {
    std::lock_guard lock(mutex_);
    (vfo == 0 ? radio_.freqA : radio_.freqB) = hz;
}

void TrxController::setActiveVfo(int vfo) {
    std::lock_guard lock(mutex_);
    radio_.vfoSel = vfo == 0 ? 0 : 1;
}

void TrxController::setAnRequest(bool on) {
    {
        std::lock_guard lock(mutex_);
        radio_.anRequest = on;
    }
    if (traffic_ != nullptr) ErrPrintf(*traffic_, "trx sim: AN request %d\n", on ? 1 : 0);
}

// change runs with mutex_ held, so it should be brief and not call back into this object.
void TrxController::withRadio(const std::function<void(TrxRadio&)>& change) {
    std::lock_guard lock(mutex_);
    change(radio_);
}

void TrxController::setStreaming(bool streaming) {
    std::lock_guard lock(mutex_);
    streaming_ = streaming;
    // The thread may be asleep for up to 500 ms; waking it makes it work out the next due time
    // anew.
    pty_.wake();
}

void TrxController::setIntervals(int parameterMs, int spectrumMs) {
    std::lock_guard lock(mutex_);
    parameterMs_ = parameterMs;
    spectrumMs_ = spectrumMs;
    pty_.wake();
}

// A count of 100 queues 112 bytes: six more follow the 50th and the 100th. The ordinary bytes run
// from 0x20 to 0xEF, so zero occurs only in the false starts.
void TrxController::sendGarbage(size_t count) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < count; ++i) {
        // Mostly bytes a receiver must skip, with a spectrum start whose marker is wrong.
        outgoing_.push_back(static_cast<uint8_t>(0x20 + (i * 37) % 0xD0));
        if (i % 50 == 49) {
            const uint8_t falseStart[] = {0, '1', '0', '0', '0', '0'};
            outgoing_.insert(outgoing_.end(), std::begin(falseStart), std::end(falseStart));
        }
    }
    pty_.wake();
}

void TrxController::sendRaw(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(mutex_);
    outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
    pty_.wake();
}

bool TrxController::streaming() const {
    std::lock_guard lock(mutex_);
    return streaming_;
}

TrxRadio TrxController::radio() const {
    std::lock_guard lock(mutex_);
    return radio_;
}

std::vector<std::string> TrxController::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

int TrxController::msToNextFrame(std::chrono::steady_clock::time_point now) const {
    std::lock_guard lock(mutex_);
    if (!outgoing_.empty()) return 0;
    if (!streaming_) return kTrxIdleWaitMs;
    const auto due = std::min(lastParameters_ + std::chrono::milliseconds(parameterMs_),
                              lastSpectrum_ + std::chrono::milliseconds(spectrumMs_));
    // Rounded up: with 0.4 ms left, rounding down would give 0 and the thread would spin until the
    // frame is due. An overdue frame gives a negative value, which the clamp turns into 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, kTrxIdleWaitMs));
}

void TrxController::run() {
    while (running()) {
        uint8_t chunk[128];
        const size_t got =
            pty_.read(chunk, sizeof chunk, msToNextFrame(std::chrono::steady_clock::now()));
        for (size_t i = 0; i < got; ++i) {
            pending_ += static_cast<char>(chunk[i]);
            if (chunk[i] == ';') {
                command(pending_);
                pending_.clear();
            } else if (pending_.size() > kRunawayCommand) {
                pending_.clear();
            }
        }
        // The time is taken again because the read may have slept.
        emitDue(std::chrono::steady_clock::now());
    }
}

// Records every command, but only "TX2;" and "RX;" change the radio and reach the log and the
// drive callback, the second with 0 W.
void TrxController::command(const std::string& text) {
    std::function<void(float)> drive;
    float watts = 0;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(text);
        if (text == "TX2;") {
            radio_.tx = true;  // the tuning carrier ("TU120;" before it sets its level)
            watts = tuneWatts_;
        } else if (text == "RX;") {
            radio_.tx = false;
        } else {
            return;
        }
        // Copied so that the call below needs no lock, even if onDrive replaces the callback
        // meanwhile.
        drive = drive_;
    }
    if (traffic_ != nullptr) ErrPrintf(*traffic_, "trx sim: %s\n", text.c_str());
    if (drive) drive(watts);
}

void TrxController::emitDue(std::chrono::steady_clock::time_point now) {
    std::vector<uint8_t> out;
    int frames = 0;
    {
        std::lock_guard lock(mutex_);
        // Queued bytes go out even when not streaming, and ahead of the frames, so they never
        // split one.
        out.swap(outgoing_);
        if (streaming_) {
            if (now - lastParameters_ >= std::chrono::milliseconds(parameterMs_)) {
                // Counted from now, not from the old due time, so a late thread sends one frame
                // instead of a burst to catch up.
                lastParameters_ = now;
                const auto frame = TrxFrame(1, TrxParameterBody(radio_, nextVfo_));
                nextVfo_ ^= 1;
                ++frames;
                out.insert(out.end(), frame.begin(), frame.end());
            }
            if (now - lastSpectrum_ >= std::chrono::milliseconds(spectrumMs_)) {
                lastSpectrum_ = now;
                const auto frame = TrxFrame(0, TrxSpectrumBody(++spectrumSeed_, radio_.tx));
                ++frames;
                out.insert(out.end(), frame.begin(), frame.end());
            }
        }
    }
    if (out.empty()) return;
    pty_.write(out.data(), out.size());
    // Queued garbage and raw bytes do not count as frames.
    framesSent_.fetch_add(frames);
}
