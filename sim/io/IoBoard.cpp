/*
 * Answers command bytes bit by bit on a two-wire link. linesChanged is the whole protocol: it
 * collects eight bits while the station drives data, gets the reply from answerLocked, shifts it
 * out, and files the exchange once the station takes the line back. replyTo reaches the same
 * answers without the wire, so it changes the state bits too. mutex_ guards what the two paths
 * share.
 */
#include "sim/io/IoBoard.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kKeptExchanges = 16;
constexpr size_t kMaxSamples = 256;  // one exchange has about 60 line changes
constexpr uint8_t kStateRemote = 0x01;
constexpr uint8_t kStateOffHw = 0x02;

}  // namespace

void IoBoard::measure(std::function<Supply()> supply) {
    std::lock_guard lock(mutex_);
    supply_ = std::move(supply);
}

uint8_t IoBoard::reading(double volts, bool model120) {
    const double divider = model120 ? 348.0 : 118.0;
    // 12 V on the 60 W model gives 12 * 18 * 255 / (3.3 * 118) = 141.4, so 141; on the 120 W model
    // it gives 48.
    const double counts = std::round(volts * 18.0 * 255.0 / (3.3 * divider));
    return static_cast<uint8_t>(std::clamp(counts, 0.0, 255.0));
}

int IoBoard::replyTo(uint8_t command) {
    std::lock_guard lock(mutex_);
    return answerLocked(command);
}

// The caller holds mutex_, and it stays held while supply_ runs: a supplier that calls back into
// this board would deadlock.
int IoBoard::answerLocked(uint8_t command) {
    const Supply supply = supply_ ? supply_() : Supply{};
    int answer = -1;
    switch (command) {
        case 0xB0:
            answer = version_;
            break;
        case 0xD1:
            answer = reading(supply.volts12, supply.model120);
            break;
        case 0xD2:
            answer = reading(supply.volts15, supply.model120);
            break;
        case 0xD3:
            answer = reading(supply.voltsAmp, supply.model120);
            break;
        case 0x95:
            state_ |= kStateRemote;
            answer = state_;
            break;
        case 0xA5:
            state_ &= ~kStateRemote;
            answer = state_;
            break;
        case 0x85:
            state_ |= kStateOffHw;
            answer = state_;
            break;
        default:
            break;
    }
    if (answer < 0) return -1;
    // 0xD1 with a reading of 141 (0x8D) becomes 0xD8D.
    return ((command & 0xF0) << 4) | answer;
}

// Only finished exchanges appear; one whose data line the station has not yet taken back is
// missing.
std::vector<IoBoard::Exchange> IoBoard::exchanges() const {
    std::lock_guard lock(mutex_);
    return {done_.begin(), done_.end()};
}

void IoBoard::linesChanged(GpioLines& lines) {
    const bool clock = lines.level(kClockPin);
    const bool dataIsOutput = lines.isOutput(kDataPin);
    if (dataIsOutput) lines.release(kDataPin);  // never drive against the station
    const bool data = lines.level(kDataPin);
    std::lock_guard lock(mutex_);
    if (clock == clock_ && data == data_ && dataIsOutput == dataIsOutput_) return;
    const bool falling = clock_ && !clock;
    const bool dataTaken = dataIsOutput && !dataIsOutput_;
    clock_ = clock;
    data_ = data;
    dataIsOutput_ = dataIsOutput;
    const LineSample sample{lines.nowUs(), clock, data, dataIsOutput};

    if (phase_ == Phase::command && bits_ == 0) {
        // Before the first bit: keep only the lead-in of the next command.
        if (!falling || !dataIsOutput) {
            lead_.push_back(sample);
            if (lead_.size() > 2) lead_.pop_front();
            return;
        }
        current_.lines.assign(lead_.begin(), lead_.end());
        lead_.clear();
    }
    if (current_.lines.size() < kMaxSamples) current_.lines.push_back(sample);

    if (phase_ == Phase::reply && dataTaken) {
        // The station has the line back: the exchange is over, answered or not.
        done_.push_back(std::move(current_));
        if (done_.size() > kKeptExchanges) done_.pop_front();
        current_ = Exchange{};
        phase_ = Phase::command;
        bits_ = 0;
        shift_ = 0;
        return;
    }
    if (!falling) return;
    if (phase_ == Phase::command) {
        if (!dataIsOutput) return;
        shift_ = (shift_ << 1) | (data ? 1u : 0u);
        if (++bits_ < 8) return;
        current_.command = static_cast<uint8_t>(shift_);
        // The eighth edge only prepares the reply; its first bit goes out on a later falling edge,
        // once data is an input.
        reply_ = answerLocked(current_.command);
        current_.answered = reply_ >= 0;
        current_.reply = static_cast<uint16_t>(reply_ < 0 ? 0 : reply_);
        phase_ = Phase::reply;
        bits_ = 0;
        return;
    }
    // Reply: the next bit, most significant first, for the station to sample after this edge.
    if (dataIsOutput || reply_ < 0 || bits_ >= 12) return;
    // The first edge sends bit 11 and the twelfth bit 0; the check above then ends the reply.
    const int bit = 11 - bits_++;
    lines.drive(kDataPin, ((reply_ >> bit) & 1) != 0);
    // Remember the level the board itself has put out, so that the next call does not take it for
    // a change.
    data_ = lines.level(kDataPin);
    current_.lines.back().data = data_;
}
