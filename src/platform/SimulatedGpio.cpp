/*
 * Models a page of GPIO registers in memory. Registers takes the block's mutex and passes each
 * access to readLocked or writeLocked; a write inside the page changes the latch, the pulls or a
 * stored word, then lets the attached peers react through Lines. Pin levels are not stored:
 * levelLocked works them out on demand from the pin's direction, the keys, the peers and the
 * pulls. Lines and the methods ending in Locked take no lock themselves and need the caller to
 * hold the mutex, which is not recursive.
 */
#include "platform/SimulatedGpio.h"

#include <algorithm>

#include "platform/Clock.h"

namespace {

// Defined only for pins 0 to 31, so a pin number from outside must pass validPin first.
constexpr uint32_t bit(int pin) {
    return 1u << pin;
}

bool validPin(int pin) {
    return pin >= 0 && pin < 32;
}

}  // namespace

class SimulatedGpio::Registers : public GpioRegisters {
  public:
    explicit Registers(SimulatedGpio& block) : block_(block) {}
    uint32_t read(uint32_t offset) override {
        std::lock_guard lock(block_.mutex_);
        return block_.readLocked(offset);
    }
    void write(uint32_t offset, uint32_t value) override {
        std::lock_guard lock(block_.mutex_);
        block_.writeLocked(offset, value);
    }

  private:
    SimulatedGpio& block_;
};

class SimulatedGpio::Lines : public GpioLines {
  public:
    // The time is fixed for one write, so all peers told of it judge held keys at the same
    // instant.
    Lines(SimulatedGpio& block, int64_t now) : block_(block), now_(now) {}
    bool level(int pin) const override { return block_.levelLocked(pin, now_); }
    bool isOutput(int pin) const override { return block_.isOutputLocked(pin); }
    void drive(int pin, bool high) override {
        if (!validPin(pin)) return;
        block_.drivenMask_ |= bit(pin);
        block_.drivenLevels_ =
            high ? (block_.drivenLevels_ | bit(pin)) : (block_.drivenLevels_ & ~bit(pin));
    }
    void release(int pin) override {
        // The bit in drivenLevels_ may stay set, as levelLocked looks at it only while the mask
        // bit is set.
        if (validPin(pin)) block_.drivenMask_ &= ~bit(pin);
    }
    int64_t nowUs() const override { return now_; }

  private:
    SimulatedGpio& block_;
    int64_t now_;
};

// Runs from the constructor, before the block can be shared, and so takes no lock.
void SimulatedGpio::reset() {
    words_.fill(0);
    latch_ = 0;
    for (int pin = 0; pin < kPins; ++pin)
        pulls_[pin] = pin <= 8 ? gpio_reg::kPullUp : gpio_reg::kPullDown;
}

GpioOpening SimulatedGpio::open(const std::string& memoryDevice) {
    std::lock_guard lock(mutex_);
    openedPath_ = memoryDevice;
    GpioOpening opening;
    if (fail_ != Fail::none) {
        opening.failure =
            fail_ == Fail::open ? GpioOpening::Failure::open : GpioOpening::Failure::map;
        opening.error = failError_;
        // One failAt spoils one open; a retry succeeds.
        fail_ = Fail::none;
        return opening;
    }
    // The registers refer back to this block, which must outlive them. Opening again does not
    // reset the pins.
    opening.registers = std::make_unique<Registers>(*this);
    return opening;
}

void SimulatedGpio::failAt(Fail step, int error) {
    std::lock_guard lock(mutex_);
    fail_ = step;
    failError_ = error;
}

std::string SimulatedGpio::openedPath() const {
    std::lock_guard lock(mutex_);
    return openedPath_;
}

void SimulatedGpio::setKeyDown(int key, bool down) {
    if (key < 1 || key > kKeys) return;
    // Key 1 gives bit 22 and key 6 gives bit 27.
    const uint32_t mask = bit(kFirstKeyPin + key - 1);
    std::lock_guard lock(mutex_);
    keysDown_ = down ? (keysDown_ | mask) : (keysDown_ & ~mask);
}

void SimulatedGpio::holdKey(int key, int64_t fromUs, int64_t untilUs) {
    if (key < 1 || key > kKeys) return;
    std::lock_guard lock(mutex_);
    // Expired holds stay in the list and simply stop matching, so holds of one key may overlap.
    holds_.push_back({key, fromUs, untilUs});
}

void SimulatedGpio::attach(GpioPeer& peer) {
    std::lock_guard lock(mutex_);
    // Only the pointer is kept, so the peer must live as long as the block is written to. It first
    // hears of the lines at the next write.
    peers_.push_back(&peer);
}

void SimulatedGpio::setPull(int pin, uint32_t pullCode) {
    if (!validPin(pin)) return;
    std::lock_guard lock(mutex_);
    pulls_[pin] = pullCode;
}

uint32_t SimulatedGpio::function(int pin) const {
    if (!validPin(pin)) return 0;
    std::lock_guard lock(mutex_);
    // Offsets count bytes while words_ holds 32-bit registers, hence the division by 4.
    return (words_[gpio_reg::functionSelectOffset(pin) / 4] >> gpio_reg::functionSelectShift(pin)) &
           gpio_reg::kFunctionMask;
}

uint32_t SimulatedGpio::pull(int pin) const {
    if (!validPin(pin)) return 0;
    std::lock_guard lock(mutex_);
    return pulls_[pin];
}

bool SimulatedGpio::level(int pin) const {
    const int64_t now = nowUs();
    std::lock_guard lock(mutex_);
    return levelLocked(pin, now);
}

uint32_t SimulatedGpio::outputLatch() const {
    std::lock_guard lock(mutex_);
    return latch_;
}

void SimulatedGpio::recordWrites(bool on) {
    std::lock_guard lock(mutex_);
    recording_ = on;
    // Cleared when switching off as well, so fetch writes() before stopping the recording.
    writes_.clear();
}

std::vector<std::pair<uint32_t, uint32_t>> SimulatedGpio::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

int64_t SimulatedGpio::nowUs() const {
    return clock_ != nullptr ? clock_->monotonicUs() : 0;
}

bool SimulatedGpio::isOutputLocked(int pin) const {
    if (!validPin(pin)) return false;
    const uint32_t select = words_[gpio_reg::functionSelectOffset(pin) / 4];
    return ((select >> gpio_reg::functionSelectShift(pin)) & gpio_reg::kFunctionMask) ==
           gpio_reg::kFunctionOutput;
}

bool SimulatedGpio::keyDownLocked(int pin, int64_t nowUs) const {
    if ((keysDown_ & bit(pin)) != 0) return true;
    return std::any_of(holds_.begin(), holds_.end(), [&](const Hold& hold) {
        // The end is exclusive: a hold from 1000 to 2000 is down at 1000 and 1999, and up at 2000.
        return kFirstKeyPin + hold.key - 1 == pin && nowUs >= hold.fromUs && nowUs < hold.untilUs;
    });
}

// The order of the tests is the order of strength: an output shows its latch whatever is pressed
// or driven, a pressed key beats a peer, and the pull counts only when nothing else holds the
// line.
bool SimulatedGpio::levelLocked(int pin, int64_t nowUs) const {
    if (!validPin(pin)) return false;
    if (isOutputLocked(pin)) return (latch_ & bit(pin)) != 0;
    if (keyDownLocked(pin, nowUs)) return false;  // the button shorts the line to ground
    if ((drivenMask_ & bit(pin)) != 0) return (drivenLevels_ & bit(pin)) != 0;
    return pulls_[pin] == gpio_reg::kPullUp;  // an open line floats to its pull
}

uint32_t SimulatedGpio::readLocked(uint32_t offset) const {
    if (offset == gpio_reg::kLevel0) {
        // One time for all pins, so that a hold ending during the loop cannot split the snapshot.
        const int64_t now = nowUs();
        uint32_t levels = 0;
        for (int pin = 0; pin < kPins; ++pin)
            if (levelLocked(pin, now)) levels |= bit(pin);
        return levels;
    }
    // Set and clear are write-only: they read as 0 on the chip.
    if (offset == gpio_reg::kOutputSet0 || offset == gpio_reg::kOutputClear0) return 0;
    return offset / 4 < kWords ? words_[offset / 4] : 0;
}

void SimulatedGpio::writeLocked(uint32_t offset, uint32_t value) {
    // Recorded before the range check, so writes() also lists writes that are then ignored.
    if (recording_) writes_.emplace_back(offset, value);
    if (offset / 4 >= kWords || offset % 4 != 0) return;
    switch (offset) {
        case gpio_reg::kOutputSet0:
            // Only the 1 bits act: a latch of 0101 becomes 0111 after setting 0010, then 0011
            // after clearing 0100.
            latch_ |= value;
            break;
        case gpio_reg::kOutputClear0:
            latch_ &= ~value;
            break;
        case gpio_reg::kLevel0:
            break;  // read-only
        // The pull code must already be in the kPullUpDown word, as the pulse takes what is there
        // at this moment.
        case gpio_reg::kPullUpDownClock0:
            // The clock pulse latches the pull code into every pin whose bit is set.
            for (int pin = 0; pin < kPins; ++pin)
                if ((value & bit(pin)) != 0) pulls_[pin] = words_[gpio_reg::kPullUpDown / 4] & 3;
            words_[offset / 4] = value;
            break;
        default:
            words_[offset / 4] = value;
            break;
    }
    // Comes after the register change so that peers see the new levels. Peers run in the order
    // they were attached; a level one of them drives is seen by those after it, but does not start
    // another round.
    Lines lines(*this, nowUs());
    for (GpioPeer* peer : peers_)
        peer->linesChanged(lines);
}
