/*
 * Keeps the amplifier commands in a ring that is written at cmdWr and read at cmdRd, oldest first.
 * Both append functions end in appendCmdLinear and differ only in whether the command counts as
 * protection. Every function here that touches the ring takes cmdMut for its whole work.
 */
#include "core/CommandQueue.h"

#include "core/Works.h"

namespace {

// True when a tuner word waits in the queue with nothing after it that sets the word another
// way; the caller holds cmdMut.
bool tunerWordStillPending(const Works& works) {
    // Walks from the newest entry to the oldest. Adding the ring size keeps the slot from going
    // negative: with cmdWr 0 and back 1 it is 29.
    for (int32_t back = 1; back <= works.cmdPending; ++back) {
        const int32_t slot = (works.cmdWr - back + kCmdRingSize) % kCmdRingSize;
        const int32_t queued = works.cmdRing[slot];
        if (queued == kCmdTunerWord) return true;
        if (ChangesTunerWordCmd(queued)) return false;
    }
    return false;
}

int32_t appendCmdLinear(int32_t command, Works& works, bool protection) {
    std::lock_guard lock(works.cmdMut);
    if (command == kCmdTunerWord && tunerWordStillPending(works)) return command;
    // Protection commands may fill all 30 slots, while the others stop at 30 - 18 = 12 of their
    // own even when the rest of the ring is free.
    const bool full = protection
                          ? works.cmdPending >= kCmdRingSize
                          : works.cmdOrdinaryPending >= kCmdRingSize - kCmdProtectionReserve ||
                                works.cmdPending >= kCmdRingSize;
    if (full) {
        works.cmdRefused.fetch_add(1);
        LogPrintf(*works.sys.log, kLogError, "command queue full, command %d refused", command);
        return command;
    }
    works.cmdRing[works.cmdWr] = command;
    works.cmdSlotOrdinary[works.cmdWr] = !protection;
    works.cmdOrdinaryPending += protection ? 0 : 1;
    works.cmdWr = (works.cmdWr + 1) % kCmdRingSize;
    ++works.cmdPending;
    return command;
}

}  // namespace

int32_t IncPNTIn_CMDLinear(int32_t command, Works& works) {
    return appendCmdLinear(command, works, IsProtectionCmd(command));
}

int32_t IncPNTIn_CMDLinearProtection(int32_t command, Works& works) {
    return appendCmdLinear(command, works, true);
}

bool TakeCmdLinear(Works& works, int32_t& command) {
    std::lock_guard lock(works.cmdMut);
    if (works.cmdPending == 0) return false;
    command = works.cmdRing[works.cmdRd];
    works.cmdRing[works.cmdRd] = 0;
    // The slot remembers how its command was appended, since a start-up command counts as
    // protection whatever its number and could not be told apart here.
    if (works.cmdSlotOrdinary[works.cmdRd]) --works.cmdOrdinaryPending;
    works.cmdSlotOrdinary[works.cmdRd] = false;
    works.cmdRd = (works.cmdRd + 1) % kCmdRingSize;
    --works.cmdPending;
    return true;
}

bool CmdQueueEmpty(Works& works) {
    std::lock_guard lock(works.cmdMut);
    return works.cmdPending == 0;
}
