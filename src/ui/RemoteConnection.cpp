/*
 * Runs an external ssh program through the station's shell, with log lines around it.
 */
#include "core/Works.h"
#include "ui/Keyb.h"

void RemoteConnection(Works& works) {
    Log& log = *works.sys.log;
    ErrPrintf(log, "launching ssh\n");
    LogPrintf(log, kLogInfo, "launching ssh");
    works.sys.shell->run("/opt/sshshell");
    LogPrintf(log, kLogInfo, "launched ssh");
}
