/*
 * Steers the amplifier link by setting linearProcessStatus. LastCmdSent keeps the status that
 * belongs to the last command, and GestRetrayCMD puts it back to repeat that command until the
 * retries run out. NextCmdPriority moves the link on: it clears the retry count and lets queued
 * commands go before the normal next step.
 */
#include "amp/Linear.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {

constexpr int kCommFaultHoldMs = 2000;

}  // namespace

void LastCmdSent(Works& works, char letter1, char letter2, int number) {
    works.lastCmd[0] = letter1;
    works.lastCmd[1] = letter2;
    works.lastCmdState = number;
}

void NextCmdPriority(Works& works, int next) {
    works.retryCount = 0;
    // Outside a burst the queue is left alone. In a burst each call takes one command, and the
    // call that gets none ends the burst.
    if (works.cmdBurst == 0) {
        linearProcessStatus = next;
        return;
    }
    int32_t command = 0;
    if (TakeCmdLinear(works, command)) {
        linearProcessStatus = command;
        ErrPrintf(*works.sys.log, "cmd ext: %d\n", command);
        return;
    }
    works.cmdBurst = 0;
    linearProcessStatus = next;
    if (works.errRecovery == 1) {
        ErrPrintf(*works.sys.log, ">>> ERRORI: Send All CMD for Error\n");
        works.errRecovery = 2;
    }
}

void GestRetrayCMD(Works& works) {
    Log& log = *works.sys.log;
    const char a = works.lastCmd[0], b = works.lastCmd[1];
    works.retryTotal.fetch_add(1);
    // Counts 0, 1 and 2 each allow a retry, so the fourth failure in a row gives up and returns to
    // the status poll.
    if (works.retryCount > 2) {
        const char line2[] = {'E', 'r', 'r', ' ', a, b, '\0'};
        SetFaultLine2(works, kFaultComm, line2);
        // While the hold is not 0, another give-up renews the fault text but does not add the
        // fault again.
        if (works.serTimeoutHold == 0) {
            AddErrore(works, kFaultComm);
            works.serTimeoutHold = kCommFaultHoldMs;
        }
        ErrPrintf(log,
                  "---------------------------------------STOP RETRAY!! %c%c (%d, %d) Restart da "
                  "ST (Timer: %i)\n",
                  a, b, works.retryTotal.load(), works.retryCount.load(),
                  works.serTimeoutHold.load());
        works.cmdFailCount.fetch_add(1);
        linearProcessStatus = kLinkStatusPoll;
        works.retryCount = 0;
        return;
    }
    works.retryCount.fetch_add(1);
    linearProcessStatus = works.lastCmdState.load();
    ErrPrintf(log, "--------------------------------------- ERROR LINEAR: RETRAY %c%c (%d , %d)\n",
              a, b, works.retryTotal.load(), works.retryCount.load());
}
