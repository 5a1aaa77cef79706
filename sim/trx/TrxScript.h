#pragma once

#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Ft817;
class TrxController;

// One timed change of a simulated transceiver, written "SECONDS:ACTION[=VALUE]".
//   transceiver (--trx): freq=HZ  vfo=A|B  mode=CODE  stop  stream  garbage=BYTES
//                        an=0|1 (byte 11 bit 5 of the parameter frames, the "AN" request)
//   CAT peer (--ft817):  freq=HZ  silent  talk  badnibble  goodnibble
struct TrxScriptStep {
    double atSeconds = 0;
    std::string action;
    std::string value;
};

// Reads "SECONDS:ACTION[=VALUE]": false when malformed or when the action is not among those
// that take a value (withValue) or those that take none (bare), as written.
bool ParseScriptStep(const std::string& text, TrxScriptStep& step,
                     std::initializer_list<const char*> withValue,
                     std::initializer_list<const char*> bare);
// False for a malformed step or an action the peer does not know.
bool ParseTrxScriptStep(const std::string& text, TrxScriptStep& step);
bool ParseFt817ScriptStep(const std::string& text, TrxScriptStep& step);

void ApplyTrxScriptStep(TrxController& trx, const TrxScriptStep& step);
void ApplyFt817ScriptStep(Ft817& ft817, const TrxScriptStep& step);

// Runs the steps (of any simulated part) at their times from construction on; stops early when
// destroyed.
class TrxScriptRunner {
  public:
    TrxScriptRunner(std::vector<TrxScriptStep> steps,
                    std::function<void(const TrxScriptStep&)> apply);
    ~TrxScriptRunner();
    TrxScriptRunner(const TrxScriptRunner&) = delete;
    TrxScriptRunner& operator=(const TrxScriptRunner&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
