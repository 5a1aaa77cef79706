/*
 * Two start-up threads that step once a second: one draws the countdown until StartStation clears
 * its flag, the other deletes a marker file after 30 steps without a stop. waitZIB and
 * startInitThread must be set before the first is started.
 */
#include "station/StartupThreads.h"

#include <cstdio>

#include "core/SettingsFolder.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "display/TTF.h"

std::atomic<int> waitZIB{0};
std::atomic<int> startInitThread{0};

void LoadThread(Works& works) {
    // From 5 the texts run 5, 4, 3 and on, the first after one second; the flag ends the loop, not
    // the count.
    int n = waitZIB;
    while (startInitThread == 1) {
        fbSetBack(works.fb);
        works.sys.clock->sleepMs(1000);
        char text[32];
        std::snprintf(text, sizeof text, "Loading ...%2d", n);
        putString(9, 300, 400, text, 255, 255, 255, works.fb);
        n = n - 1;
        fbRealize(works.fb);
        ErrPrintf(*works.sys.log, "Time %s..\n", text);
    }
}

void AggFWThread(Works& works) {
    Log& log = *works.sys.log;
    for (int round = 0; round < 30; ++round) {
        works.sys.clock->sleepMs(1000);
        // A station stopped before it proved itself for 30 s keeps the marker.
        if (works.running == 0) return;
        ErrPrintf(log, "AGG FW %i..\n", round);
    }
    // Held to the end of the function, so both remounts and the removal are one step to other
    // users of this lock.
    auto lock = LockSettingsFolder();
    Shell& shell = *works.sys.shell;
    if (!RemountSettingsReadWrite(works, RemountReport::LogAndStandardError)) return;
    const ShellResult result = shell.run("rm -f /opt/good >/dev/null 2>&1");
    if (result.status != 0) {
        LogAndErrPrintf(log, kLogError, ErrEnd::AsLogged,
                        "can't :rm -f /opt/good >/dev/null 2>&1  ->error %d", result.error);
    }
    RemountSettingsReadOnly(works);
    ErrPrintf(log, "--------- END THREAD AGG FW!!!\n");
}
