#include "core/CommandQueue.h"

#include "core/Works.h"

int32_t IncPNTIn_CMDLinear(int32_t command, Works& works) {
    std::lock_guard lock(works.cmdMut);
    if (works.cmdPending >= kCmdRingSize) {
        works.cmdRefused.fetch_add(1);
        LogPrintf(*works.sys.log, kLogError, "command queue full, command %d refused", command);
        return command;
    }
    works.cmdRing[works.cmdWr] = command;
    works.cmdWr = (works.cmdWr + 1) % kCmdRingSize;
    ++works.cmdPending;
    return command;
}

bool TakeCmdLinear(Works& works, int32_t& command) {
    std::lock_guard lock(works.cmdMut);
    if (works.cmdPending == 0) return false;
    command = works.cmdRing[works.cmdRd];
    works.cmdRing[works.cmdRd] = 0;
    works.cmdRd = (works.cmdRd + 1) % kCmdRingSize;
    --works.cmdPending;
    return true;
}

bool CmdQueueEmpty(Works& works) {
    std::lock_guard lock(works.cmdMut);
    return works.cmdPending == 0;
}
