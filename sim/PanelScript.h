#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "sim/trx/TrxScript.h"

struct Works;

// Timed changes of the unit's own panel, written "SECONDS:ACTION[=VALUE]" (--panel), so that
// every screen can be reached and looked at from a script:
//   view=1..5  the operating view, as the view key steps to it
//   status     the status information page
//   menu[=N]   the menu at entry N (0..30, default 0)
//   table      the bank's memory table page
//   main       the operating screen
bool ParsePanelScriptStep(const std::string& text, TrxScriptStep& step);
// Changes the running station's panel between two frames of the refresh.
void ApplyPanelScriptStep(Works& works, const TrxScriptStep& step);

// The running station's record, for script steps that act on it: attached after start-up and
// detached before shutdown. A step due before the station is up waits for it; one due after
// shutdown began is dropped; detaching waits for a step in progress.
class StationHandle {
  public:
    void attach(Works* works);
    // Runs action on the record once the station is up; false when it never came or has gone.
    bool with(const std::function<void(Works&)>& action);
    // Ends the waits of with(); later steps are dropped.
    void close();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Works* works_ = nullptr;
    bool closed_ = false;
};
