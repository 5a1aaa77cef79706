/*
 * Simulates a USB receiver: the sessions object computes one block of I/Q samples, and every
 * session it makes streams that same block. Submitted transfers queue with the time at which their
 * samples would have arrived; handleEvents waits for the front one, fills it and calls its
 * callback. Sessions hold a reference to the block, so the SimReceiverSessions must outlive them.
 * The queue has no lock, so submitting, cancelling and event handling must not overlap across
 * threads.
 */
#include "sim/rx/SimReceiver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>

#include "links/LinkState.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kPairs = 4096;
// The time one transfer's samples take to arrive.
const auto kTransferTime = std::chrono::microseconds(
    static_cast<int64_t>(kPairs / SimReceiverSessions::kSampleRate * 1e6));

class SimReceiverSession : public UsbSession {
  public:
    explicit SimReceiverSession(const std::vector<int32_t>& block) : block_(block) {}
    // Frees the transfers that were not handed back through freeTransfer.
    ~SimReceiverSession() override {
        for (UsbTransfer* transfer : owned_)
            delete transfer;
    }

    int init() override { return 0; }
    void setDebug(int) override {}
    int getDeviceList() override { return 1; }
    int getDeviceDescriptor(int, uint16_t& vendor, uint16_t& product) override {
        vendor = kZibUsbVendor;
        product = kZibUsbProduct;
        return 0;
    }
    int open(int) override { return 0; }
    void freeDeviceList() override {}
    int kernelDriverActive(int) override { return 0; }
    int detachKernelDriver(int) override { return usb_result::kNotFound; }
    int claimInterface(int) override { return 0; }
    int releaseInterface(int) override { return 0; }
    int controlTransfer(uint8_t, uint8_t request, uint16_t value, uint16_t, uint8_t* data,
                        uint16_t length, unsigned) override {
        // Clearing first makes whatever the answer does not fill read as zero, such as the space
        // after the serial number.
        std::memset(data, 0, length);
        if (request == 0xFF || (request == 0xA2 && value == 0x404C)) {
            data[0] = 1;
            return std::min<int>(2, length);
        }
        if (request == 0xA2 && value == 0x4000) {
            const char serial[] = "SIM-RECEIVER-0001";
            std::memcpy(data, serial, std::min<size_t>(sizeof serial, length));
            return length;
        }
        if (request == 0xA2) {
            // Global offset 21.4 dB: a full-scale sample reads as 0 dB; no LP or ATT offset.
            const float offset = value == 0x4028 ? 21.4f : 0.0f;
            std::memcpy(data, &offset, std::min<size_t>(sizeof offset, length));
            return std::min<int>(4, length);
        }
        data[0] = value == 1 ? 0xE9 : 0;
        return 1;
    }
    UsbTransfer* allocTransfer() override {
        owned_.push_back(new UsbTransfer);
        return owned_.back();
    }
    int submitTransfer(UsbTransfer& transfer) override {
        // While transfers wait, a new one falls due exactly one transfer time after the last, so
        // the rate does not drift when the caller is late. With an empty queue and next_ in the
        // past, time restarts from now. Two submitted together at 0 ms fall due at about 21.3 and
        // 42.7 ms.
        const SteadyClock::time_point start =
            queue_.empty() ? std::max(SteadyClock::now(), next_) : next_;
        next_ = start + kTransferTime;
        queue_.push_back({&transfer, next_, false});
        return 0;
    }
    // Only marks the transfer: it stays queued until handleEvents reaches it and reports
    // kCancelled through the callback. A cancelled transfer is not waited for, but live ones ahead
    // of it are.
    int cancelTransfer(UsbTransfer& transfer) override {
        for (Pending& pending : queue_)
            if (pending.transfer == &transfer) pending.cancelled = true;
        return 0;
    }
    // The transfer must have left queue_ by now, since handleEvents uses the pointer stored there.
    void freeTransfer(UsbTransfer* transfer) override {
        owned_.erase(std::remove(owned_.begin(), owned_.end(), transfer), owned_.end());
        delete transfer;
    }
    int handleEvents(int timeoutMs) override {
        const SteadyClock::time_point end =
            SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        while (!queue_.empty()) {
            Pending pending = queue_.front();
            if (!pending.cancelled) {
                if (pending.due > end) break;
                std::this_thread::sleep_until(pending.due);
            }
            // Removed before the callback runs, because the callback may submit the same transfer
            // again.
            queue_.pop_front();
            UsbTransfer& transfer = *pending.transfer;
            if (pending.cancelled) {
                transfer.status = UsbTransferStatus::kCancelled;
                transfer.actual_length = 0;
            } else {
                // At most the block's 4096 * 2 * 4 = 32768 bytes; a shorter transfer gets the
                // beginning of the block.
                const size_t bytes = std::min<size_t>(static_cast<size_t>(transfer.length),
                                                      block_.size() * sizeof(int32_t));
                std::memcpy(transfer.buffer, block_.data(), bytes);
                transfer.status = UsbTransferStatus::kCompleted;
                transfer.actual_length = static_cast<int>(bytes);
            }
            if (transfer.callback != nullptr) transfer.callback(transfer);
            return 0;  // one completion a call, as the library's own loop returns
        }
        // Nothing falls due in time: use up the timeout, so that a caller polling in a loop does
        // not spin.
        std::this_thread::sleep_until(queue_.empty() ? end : std::min(end, queue_.front().due));
        return 0;
    }
    void close() override {}
    void exit() override {}

  private:
    struct Pending {
        UsbTransfer* transfer;
        SteadyClock::time_point due;
        bool cancelled;
    };
    const std::vector<int32_t>& block_;
    std::deque<Pending> queue_;
    SteadyClock::time_point next_{};
    std::vector<UsbTransfer*> owned_;
};

}  // namespace

// Because the block repeats, a tone runs smoothly across its end only if the offset is a multiple
// of 192000 / 4096 = 46.875 Hz. The fixed seed gives the same noise on every run.
SimReceiverSessions::SimReceiverSessions(std::vector<Tone> tones, double noise) {
    block_.resize(2 * kPairs);
    uint32_t seed = 2024;
    const double full = 2147483647.0;
    for (int n = 0; n < kPairs; ++n) {
        double i = 0, q = 0;
        for (const Tone& tone : tones) {
            const double phase = 2 * M_PI * tone.offsetHz * n / kSampleRate;
            i += tone.amplitude * std::cos(phase);
            q += tone.amplitude * std::sin(phase);
        }
        seed = seed * 1664525u + 1013904223u;
        i += noise * (static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1);
        seed = seed * 1664525u + 1013904223u;
        q += noise * (static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1);
        // Clamped because summed tones can exceed full scale, and the scaled value would then not
        // fit 32 bits.
        block_[2 * n] = static_cast<int32_t>(std::lround(std::clamp(i, -1.0, 1.0) * full));
        block_[2 * n + 1] = static_cast<int32_t>(std::lround(std::clamp(q, -1.0, 1.0) * full));
    }
}

std::unique_ptr<UsbSession> SimReceiverSessions::make() {
    return std::make_unique<SimReceiverSession>(block_);
}
