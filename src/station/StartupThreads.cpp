#include "station/StartupThreads.h"

#include <cstdio>

#include "core/SettingsFolder.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "display/TTF.h"

std::atomic<int> waitZIB{0};
std::atomic<int> startInitThread{0};

void LoadThread(Works& works) {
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
    auto lock = LockSettingsFolder();
    Shell& shell = *works.sys.shell;
    ShellResult result = shell.run("mount -o remount defaults,rw /opt/set");
    if (result.status != 0) {
        LogPrintf(log, kLogError, "can't mount rw /opt/set/ error %d", result.error);
        ErrPrintf(log, "can't mount rw /opt/set/ error %d", result.error);
        return;
    }
    result = shell.run("rm -f /opt/good >/dev/null 2>&1");
    if (result.status != 0) {
        LogPrintf(log, kLogError, "can't :rm -f /opt/good >/dev/null 2>&1  ->error %d",
                  result.error);
        ErrPrintf(log, "can't :rm -f /opt/good >/dev/null 2>&1  ->error %d", result.error);
    }
    result = shell.run("mount -v -n -o remount -r /opt/set");
    if (result.status != 0) {
        LogPrintf(log, kLogError, "can't mount ro /opt/set/ error %d", result.error);
    }
    ErrPrintf(log, "--------- END THREAD AGG FW!!!\n");
}
