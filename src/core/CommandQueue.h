#pragma once

#include <cstdint>

struct Works;

constexpr int kCmdRingSize = 30;
// Slots that the other commands never hold, however many of them wait: room for the largest
// burst of protection commands (IsProtectionCmd, and the start-up list), the start-up list that
// a micro reset queues again with the protection clear, protection mode and standby state
// around it.
constexpr int kCmdProtectionReserve = 18;

// Appends an amplifier command number to the queue; callable from any thread. A full queue
// refuses the newest command (logged and counted in cmdRefused) rather than overwrite one
// that was never sent; the commands that are not protection commands are refused once they
// hold all but kCmdProtectionReserve slots between them. A tuner word (command 11) already pending,
// with no other tuner-word command queued after it, stands for the new one: the word is read when
// it is sent, so the latest value goes out and a held tuning key cannot fill the queue. Returns the
// number.
int32_t IncPNTIn_CMDLinear(int32_t command, Works& works);
// The same for a command that is to be treated as a protection command whatever its number:
// the amplifier's start-up list, which brings the controller back to a known state.
int32_t IncPNTIn_CMDLinearProtection(int32_t command, Works& works);

// The link thread's side: takes the oldest queued command. False when the queue is empty.
bool TakeCmdLinear(Works& works, int32_t& command);
bool CmdQueueEmpty(Works& works);
