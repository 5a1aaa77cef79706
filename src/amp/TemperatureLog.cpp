/*
 * Appends one line of temperatures, power, SWR, supply and current to the temperature log, or
 * deletes the log. The folder is made writable for the change and read-only again afterwards, all
 * under one lock.
 */
#include <cstdio>
#include <string>

#include "amp/Temperature.h"
#include "core/SettingsFolder.h"
#include "core/Works.h"
#include "platform/Files.h"

namespace {

constexpr const char* kLogFile = "/opt/set/LOGtemp.txt";
constexpr const char* kLogHeader = ";TX,Temp1,Temp2,FDD,SWR\n";

std::string entry(Works& works, bool alarm) {
    const bool transmitting = (works.ampStat1.load() & 0x01) != 0;
    // Scales 4096 counts to 14.05 A, so 2048 counts give 7.025 A. PutThresholdsInForce uses the
    // inverse for its current threshold, so the two must change together.
    const float current = works.rawCurrent.load() / 4096.0f * 14.05f;
    const float supply = CalvTensVadcAmp(works, works.boardData[3].load());
    char values[160];
    std::snprintf(values, sizeof values, "%04.01f,%04.01f,%02.01fW,%03.02f,%04.01fV,%04.01fA",
                  works.temp1.load(), works.temp2.load(), works.fwd.load(), works.swr.load(),
                  supply, current);
    std::string line = works.dateText.get();
    line += transmitting ? " , 1," : " , 0,";
    line += values;
    line += alarm ? " -> protezione attiva\n" : "\n";
    return line;
}

}  // namespace

int LogTempFunction(Works& works, int mode) {
    Log& log = *works.sys.log;
    // The link thread (start, alarm) and the refresh thread (every 5 s) both write here; the
    // settings folder's lock keeps them, and every other writer of the folder, apart.
    auto lock = LockSettingsFolder();
    const ShellResult mounted = works.sys.shell->run("mount -o remount defaults,rw /opt/set");
    if (mounted.status != 0) {
        LogAndErrPrintf(log, kLogError, ErrEnd::AsLogged, "can't mount rw /opt/set/ error %d",
                        mounted.error);
        return -1;
    }
    if (mode == -1) {
        works.sys.shell->run(std::string("rm ") + kLogFile);
    } else {
        AppendToFile(works.sys.paths.of(kLogFile), kLogHeader, entry(works, mode == 1));
    }
    // Still under the lock, which lasts until the return: released earlier, another writer could
    // find the folder read-only in the middle of its own change.
    RemountSettingsReadOnly(works);
    return 0;
}
