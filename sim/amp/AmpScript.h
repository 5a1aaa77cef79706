#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AmpController;

// One timed change of the simulated amplifier, written "SECONDS:ACTION[=VALUE]":
//   drive=W  swr=S  tuner=0|1 (antennas behind the tuner instead of swr)  model=60|120  freq=HZ
//   sensor1=COUNTS  sensor2=COUNTS  protect=BITS silent  talk  reset
//   corrupt[=COUNT]  refuse=PREFIX[*COUNT] (the next COUNT replies, or commands starting with
//   PREFIX, broken or refused; 1 to 1000, once without a count)
struct AmpScriptStep {
    double atSeconds = 0;
    std::string action;
    std::string value;
};

// False for a malformed step or an unknown action.
bool ParseAmpScriptStep(const std::string& text, AmpScriptStep& step);

// Carries out one step on the controller.
void ApplyAmpScriptStep(AmpController& controller, const AmpScriptStep& step);

// Runs the steps at their times from construction on; stops early when destroyed.
class AmpScriptRunner {
  public:
    AmpScriptRunner(AmpController& controller, std::vector<AmpScriptStep> steps);
    ~AmpScriptRunner();
    AmpScriptRunner(const AmpScriptRunner&) = delete;
    AmpScriptRunner& operator=(const AmpScriptRunner&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
