/*
 * Plays the amplifier's end of the link: the peer thread gathers bytes into frames, and each
 * finished frame is recorded, checked, acted on and usually answered. One mutex guards the model,
 * the scripted faults and the history, so a scripting call takes effect between frames, not in the
 * middle of one. A frame dropped because the controller is parked or silent uses up no refusal or
 * corruption count. Model time moves only when a status poll arrives.
 */
#include "sim/amp/AmpController.h"

#include <cstdio>

#include "platform/Log.h"
#include "sim/amp/AmpProtocol.h"

namespace {

// It only answers: the thread sleeps on its line until a byte or a stop.
constexpr int kAmpIdleWaitMs = 500;
constexpr size_t kRunawayFrame = 512;

}  // namespace

AmpController::AmpController(Log* traffic) : SimPeer("sim-amp"), traffic_(traffic) {}

AmpController::~AmpController() {
    // The thread executes this class's run() on this class's members, so it has to end before they
    // are destroyed; the base destructor would be too late.
    stop();
}

void AmpController::beforeStart() {
    // Otherwise the first status poll would measure from the clock's epoch and take a full 1 s
    // step.
    lastStep_ = lastSummary_ = std::chrono::steady_clock::now();
}

void AmpController::run() {
    while (running()) {
        uint8_t chunk[256];
        const size_t got = pty_.read(chunk, sizeof chunk, kAmpIdleWaitMs);
        for (size_t i = 0; i < got; ++i) {
            // pending_ outlives a read: a frame split over two reads is joined, and two frames in
            // one chunk are handled in turn.
            pending_ += static_cast<char>(chunk[i]);
            if (chunk[i] == ';') {
                frame(pending_);
                pending_.clear();
            } else if (pending_.size() > kRunawayFrame) {
                // The 513th byte without ';' empties the buffer, so noise cannot grow it without
                // end. The bytes up to the next ';' then count as a frame of their own.
                pending_.clear();
            }
        }
    }
}

void AmpController::frame(const std::string& raw) {
    std::string answer;
    bool corrupt = false;
    {
        std::lock_guard lock(mutex_);
        remember(frames_, raw);
        if (parked_) return;
        const std::string text = raw.size() > 2 ? raw.substr(2) : std::string();
        const bool good = SimFrameCrcGood(raw);
        if (good) {
            remember(commands_, text);
            ++commandsSeen_;
        } else {
            ++badFrames_;
        }
        // Silence comes after the recording, so a test still sees what was sent to a mute
        // controller.
        if (silent_) return;
        const bool refused = good && refuseTimes_ > 0 && text.starts_with(refusePrefix_);
        if (refused) --refuseTimes_;
        if (good && !refused) {
            if (text == "ST;") {
                const auto now = std::chrono::steady_clock::now();
                const double seconds = std::chrono::duration<double>(now - lastStep_).count();
                lastStep_ = now;
                // A gap of 5 s between polls advances the model by 1 s only, which keeps the
                // temperature steps short.
                model_.step(seconds > 1.0 ? 1.0 : seconds);
            }
            answer = SimAnswer(model_, text, parked_);
        }
        // Empty means a bad CRC, a scripted refusal or a command that SimAnswer() did not accept.
        if (answer.empty()) answer = SimRefusal(text);
        if (corrupt_ > 0) {
            --corrupt_;
            corrupt = true;
        }
        showTraffic(text, answer);
    }
    // Written after the lock is released, so a slow port does not hold up the scripting calls.
    reply(answer, corrupt);
}

void AmpController::remember(std::deque<std::string>& history, const std::string& entry) {
    history.push_back(entry);
    while (history.size() > historyLimit_)
        history.pop_front();
}

void AmpController::keepHistory(size_t frames) {
    std::lock_guard lock(mutex_);
    historyLimit_ = frames < 1 ? 1 : frames;
    while (frames_.size() > historyLimit_)
        frames_.pop_front();
    while (commands_.size() > historyLimit_)
        commands_.pop_front();
}

void AmpController::reply(const std::string& text, bool corrupt) {
    char crc[3];
    uint8_t value = SimCrc8(text);
    // XOR with a non-zero value changes the CRC whatever it was, so the reply cannot pass the
    // check.
    if (corrupt) value ^= 0x5A;
    std::snprintf(crc, sizeof crc, "%02X", value);
    pty_.write(std::string(crc) + text);
}

void AmpController::showTraffic(const std::string& command, const std::string& answer) {
    if (traffic_ == nullptr) return;
    const bool poll = command == "ST;" || command == "FM;";
    // The first 40 polls get a line each. Later ones are counted and summed up at least 2 s apart,
    // and only when another poll arrives.
    if (!poll || pollsShown_ < 40) {
        if (poll) ++pollsShown_;
        ErrPrintf(*traffic_, "amp sim: %s -> %s\n", command.c_str(), answer.c_str());
        return;
    }
    ++pollsSince_;
    (command == "ST;" ? lastStatus_ : lastFrequency_) = answer;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSummary_ >= std::chrono::seconds(2)) {
        ErrPrintf(*traffic_, "amp sim: ST; FM; polled %d times, last ST; -> %s FM; -> %s\n",
                  pollsSince_, lastStatus_.c_str(), lastFrequency_.c_str());
        pollsSince_ = 0;
        lastSummary_ = now;
    }
}

void AmpController::goSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void AmpController::corruptNextCrc(int times) {
    std::lock_guard lock(mutex_);
    // Counts add up: two calls with 2 break four replies. refuse() replaces the earlier request
    // instead.
    corrupt_ += times;
}

void AmpController::refuse(const std::string& prefix, int times) {
    std::lock_guard lock(mutex_);
    refusePrefix_ = prefix;
    refuseTimes_ = times;
}

// change runs with the non-recursive mutex held, so calling another locking method of this
// controller from it would deadlock.
void AmpController::withModel(const std::function<void(AmpModel&)>& change) {
    std::lock_guard lock(mutex_);
    change(model_);
}

void AmpController::transmit(float driveWatts) {
    withModel([=](AmpModel& m) { m.drive = driveWatts; });
}

void AmpController::setLoadSwr(float swr) {
    withModel([=](AmpModel& m) {
        m.loadSwr = swr < 1 ? 1 : swr;
        // outputSwr() ignores loadSwr while tunerLoad is on.
        m.tunerLoad = false;
    });
}

void AmpController::useTunerLoad(bool on) {
    withModel([=](AmpModel& m) { m.tunerLoad = on; });
}

void AmpController::setModel120(bool model120) {
    withModel([=](AmpModel& m) { m.model120 = model120; });
}

void AmpController::setFrequency(int32_t hz) {
    withModel([=](AmpModel& m) { m.frequency = hz; });
}

void AmpController::forceSensor(int sensor, int counts) {
    if (sensor < 0 || sensor > 1) return;
    withModel([=](AmpModel& m) { m.forcedCounts[sensor] = counts < 0 ? -1 : counts; });
}

void AmpController::raiseProtection(uint8_t bits) {
    withModel([=](AmpModel& m) { m.raiseProtection(bits); });
}

void AmpController::microReset() {
    withModel([](AmpModel& m) { m.microReset(); });
}

std::vector<std::string> AmpController::commands() const {
    std::lock_guard lock(mutex_);
    return {commands_.begin(), commands_.end()};
}

std::vector<std::string> AmpController::frames() const {
    std::lock_guard lock(mutex_);
    return {frames_.begin(), frames_.end()};
}

size_t AmpController::commandsSeen() const {
    std::lock_guard lock(mutex_);
    return commandsSeen_;
}

int AmpController::badFrames() const {
    std::lock_guard lock(mutex_);
    return badFrames_;
}

bool AmpController::silent() const {
    std::lock_guard lock(mutex_);
    return silent_;
}

AmpModel AmpController::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

// count is measured from the start, not from this call. frame() counts a command and acts on it
// under one hold of the lock, so on true the model change is in place, though the reply may not be
// written yet.
bool AmpController::waitForCommands(size_t count, int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 5) {
        {
            std::lock_guard lock(mutex_);
            if (commandsSeen_ >= count) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
