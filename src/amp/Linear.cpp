#include "amp/Linear.h"

#include <algorithm>
#include <cstdio>

#include "amp/Crc.h"
#include "amp/Decode.h"
#include "amp/LinearCommands.h"
#include "amp/LinearPort.h"
#include "core/Works.h"
#include "platform/SerialPort.h"

namespace {

// About 1.5 s of waiting bound the whole wait for one reply, counted from the command's
// write; the wait wakes at least every 100 ms to see the run flag.
constexpr int kReplyWaitMs = 1500;

void sendCommand(Works& works, SerialPort& port, LinkReply& reply, int number) {
    LinearCommand command;
    if (!BuildLinearCommand(works, number, command)) {
        // A number that is no command would hold the link in a state that does nothing.
        LogPrintf(*works.sys.log, kLogError, "Linear: command %d not sent, back to status", number);
        linearProcessStatus = kLinkStatusPoll;
        return;
    }
    LastCmdSent(works, command.text[0], command.text[1], number);
    // Whatever is left of an earlier, broken reply must not prefix this command's reply.
    reply.clear();
    const ssize_t written = writeLinearPort(port, command.text, command.length, works);
    if (written != command.length + 2) {
        // The reply wait runs out and the retries take over: a failed write is resent at most
        // three times, one reply time-out apart, before the link gives up on the command.
        LogPrintf(*works.sys.log, kLogError, "Linear: write of %s failed (%zd)", command.text,
                  written);
    }
    linearProcessStatus = AfterLinearCommand(works, number, command);
}

void sendUnderTunerLock(Works& works, SerialPort& port, LinkReply& reply, int number) {
    const AmpCallOuts& calls = works.ampCalls;
    // A wait given up at shutdown holds nothing: releasing would free another thread's lock.
    const bool held = calls.WaitSemaforoTuneval != nullptr && calls.WaitSemaforoTuneval(works);
    sendCommand(works, port, reply, number);
    if (held && calls.StopSemaforoTuneval != nullptr) calls.StopSemaforoTuneval(works);
}

// A complete reply: its CRC (upper-case hex) over everything after the two CRC characters.
void replyComplete(Works& works, LinkReply& reply) {
    const int textLength = reply.count > 2 ? reply.count - 2 : 0;
    char crc[3];
    std::snprintf(crc, sizeof crc, "%02X", Sys_Crc8Calculation(reply.data + 2, textLength));
    if (reply.count >= 3 && reply.data[0] == crc[0] && reply.data[1] == crc[1]) {
        linearProcessStatus = kLinkDecode;
        return;
    }
    ErrPrintf(*works.sys.log, "**** CHK ERROR!! %s %s\n", crc, reply.data);
    reply.clear();
    NextCmdPriority(works, kLinkStatusPoll);
    works.sys.clock->sleepMs(20);
}

// Handles the bytes taken from the port one by one until the reply is complete.
void takeIncoming(Works& works, LinkReply& reply) {
    while (reply.incomingNext < reply.incomingCount) {
        const char byte = reply.incoming[reply.incomingNext++];
        if (reply.count >= LinkReply::kCapacity) {
            reply.clear();
            ErrPrintf(*works.sys.log, "<<<<<<<<<<<<<<<<<<<<ERROR COUNTER LINEAR (CounterLinear)\n");
        }
        reply.data[reply.count++] = byte;
        reply.data[reply.count] = '\0';
        if (byte == ';') {
            replyComplete(works, reply);
            return;
        }
    }
}

void waitReply(Works& works, SerialPort& port, LinkReply& reply) {
    if (reply.incomingNext >= reply.incomingCount) {
        const int left = kReplyWaitMs - counterrortimeout;
        const SerialPort::Wait wait =
            port.waitForBytes(*works.sys.clock, left < kWaitSliceMs ? left : kWaitSliceMs);
        counterrortimeout += wait.waitedMs;
        if (wait.bytes <= 0) {
            if (counterrortimeout >= kReplyWaitMs) GestRetrayCMD(works);
            return;
        }
        const size_t room = sizeof reply.incoming;
        const size_t want = std::min(static_cast<size_t>(wait.bytes), room);
        const ssize_t n = port.read(reply.incoming, want);
        if (n <= 0) {
            LogPrintf(*works.sys.log, kLogError, "timeout %d\n", static_cast<int>(n));
            GestRetrayCMD(works);
            works.sys.clock->sleepMs(20);
            return;
        }
        reply.incomingCount = static_cast<int>(n);
        reply.incomingNext = 0;
    }
    takeIncoming(works, reply);
}

void idleWhileParked(Works& works) {
    // Parked for good: a second per pass, looking at the run flag every 100 ms.
    for (int i = 0; i < 10 && LinksRun(works); ++i)
        works.sys.clock->sleepMs(100);
}

}  // namespace

void LinearStep(Works& works, SerialPort& port, LinkReply& reply) {
    const int state = linearProcessStatus;
    switch (state) {
        case kLinkWaitReply:
            waitReply(works, port, reply);
            break;
        case kLinkDecode:
            // The decoder chooses the next state; should it not, the link polls again.
            linearProcessStatus = kLinkStatusPoll;
            DecodeCatCmd(works, reply.data + 2, reply.count);
            reply.clear();
            break;
        case kLinkParked:
            idleWhileParked(works);
            break;
        default:
            if (IsTunerWordCommand(state)) {
                sendUnderTunerLock(works, port, reply, state);
            } else {
                sendCommand(works, port, reply, state);
            }
            break;
    }
}

void Linear(Works& works) {
    linearProcessStatus = kLinkStatusPoll;
    SerialPort port;
    if (!OpenLinear(works, port)) return;
    LinkReply reply;
    while (LinksRun(works))
        LinearStep(works, port, reply);
    works.linFD = 0;
}
