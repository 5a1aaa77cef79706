#pragma once

#include <mutex>

#include "platform/SerialPort.h"

// The transceiver serial link's port: opened, read and closed by the Serial thread alone, and
// written both by that thread (its two commands) and by the remote link's receiving thread
// (the peer's PA and SC bodies). Every write and the close run under the lock, so no body
// goes to a closed or reused descriptor and two writes never interleave on the line. The
// Serial thread reads without it: only that thread ever opens or closes the port. No other
// lock is taken while it is held.
struct TrxPortHolder {
    std::mutex mutex;
    SerialPort port;
};
