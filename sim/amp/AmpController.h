#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimPeer.h"
#include "sim/amp/AmpModel.h"

class Log;

// The amplifier's controller at the far end of a pseudo-terminal: it checks every frame's CRC,
// answers each command exactly once with an upper-case CRC, refuses a bad frame or an unknown
// command with '?' as the reply's third character, and runs the amplifier model. Tests and the
// simulator script it through the calls below; every call is safe while the thread runs.
class AmpController : public SimPeer {
  public:
    // With a log, the traffic is shown as progress lines ("amp sim: ...").
    explicit AmpController(Log* traffic = nullptr);
    ~AmpController() override;

    // Script.
    void goSilent(bool silent);
    void corruptNextCrc(int times = 1);  // the CRC of each of the next `times` replies
    // Refuses the next `times` commands whose text starts with prefix ("" for any command).
    void refuse(const std::string& prefix, int times = 1);
    void transmit(float driveWatts);
    void setLoadSwr(float swr);
    // The antennas behind the tuner instead of the fixed load SWR.
    void useTunerLoad(bool on);
    void setModel120(bool model120);
    void setFrequency(int32_t hz);
    void forceSensor(int sensor, int counts);  // counts < 0 ends the forcing
    void raiseProtection(uint8_t bits);
    void microReset();
    // Any other change of the model, under its lock.
    void withModel(const std::function<void(AmpModel&)>& change);

    // What happened.
    // The latest frames, at most keepHistory() of each kind, oldest first.
    std::vector<std::string> commands() const;  // texts of frames with a good CRC, in order
    std::vector<std::string> frames() const;    // every frame as received, CRC included
    size_t commandsSeen() const;                // good frames since the start, however many
    // How many of the latest frames are kept (10,000 unless set): a long run does not grow.
    void keepHistory(size_t frames);
    int badFrames() const;
    AmpModel model() const;
    bool silent() const;
    // Waits (bounded) until at least count commands were received.
    bool waitForCommands(size_t count, int timeoutMs) const;

  private:
    void beforeStart() override;
    void run() override;
    void frame(const std::string& raw);
    void reply(const std::string& text, bool corrupt);
    void showTraffic(const std::string& command, const std::string& answer);

    Log* traffic_;

    mutable std::mutex mutex_;
    AmpModel model_;
    bool silent_ = false;
    bool parked_ = false;
    int corrupt_ = 0;
    std::string refusePrefix_;
    int refuseTimes_ = 0;
    void remember(std::deque<std::string>& history, const std::string& entry);
    size_t historyLimit_ = 10'000;
    std::deque<std::string> commands_, frames_;
    size_t commandsSeen_ = 0;
    int badFrames_ = 0;
    std::chrono::steady_clock::time_point lastStep_;
    std::string pending_;

    // Idle polls are summed up once in a while instead of one line each.
    int pollsShown_ = 0;
    int pollsSince_ = 0;
    std::string lastStatus_, lastFrequency_;
    std::chrono::steady_clock::time_point lastSummary_;
};
