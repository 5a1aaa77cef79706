#pragma once

#include <cstdint>

struct Works;

constexpr int kCmdRingSize = 30;

// Appends an amplifier command number to the queue; callable from any thread. A full queue
// refuses the newest command (logged and counted in cmdRefused) rather than overwrite one
// that was never sent. Returns the number.
int32_t IncPNTIn_CMDLinear(int32_t command, Works& works);

// The link thread's side: takes the oldest queued command. False when the queue is empty.
bool TakeCmdLinear(Works& works, int32_t& command);
bool CmdQueueEmpty(Works& works);
