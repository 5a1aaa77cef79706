#pragma once

#include <cstdint>

class SerialPort;
struct Works;

// Thread entry of the amplifier link: the only user of the amplifier port. Sends one command,
// waits for its one reply, decodes it, and so on while the links run (LinksRun). Ends at once, with
// failCode set, when the port cannot be opened.
void Linear(Works& works);

// Receive buffer of the reply being read.
struct LinkReply {
    static constexpr int kCapacity = 500;
    char data[kCapacity + 1] = {};
    int count = 0;
    // Bytes taken from the port in one read and not handled yet. They belong to the line, not
    // to this reply: clear() keeps them, as it kept what the driver still held.
    char incoming[kCapacity] = {};
    int incomingCount = 0;
    int incomingNext = 0;
    void clear() {
        count = 0;
        data[0] = '\0';
    }
};

// One pass of the state machine on linearProcessStatus: send a command, take the reply's bytes
// that have come (or wait for them at most 100 ms of the reply time-out), decode a complete
// reply, or rest while parked.
void LinearStep(Works& works, SerialPort& port, LinkReply& reply);

// The state after a good reply: normally next, but every queued command first while
// cmdBurst is set.
void NextCmdPriority(Works& works, int next);

// A missing, broken or refused reply: the same command again, up to four sends in all; then
// fault 4 (at most once per hold-off) and back to the status poll.
void GestRetrayCMD(Works& works);

// Remembers the command about to be sent, for the retries and their messages.
void LastCmdSent(Works& works, char letter1, char letter2, int number);
