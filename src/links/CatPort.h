#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/SerialPort.h"

// The CAT bridge's port: found by the probe, read by the bridge thread, written by the remote
// link's receiving thread and closed by whichever of them ends the bridge. The lock makes a
// write and the close exclusive, so no message goes to a closed or reused descriptor.
struct CatPortHolder {
    std::mutex mutex;
    SerialPort port;
    std::atomic<int32_t> status_cat{0};  // 1 while the bridge holds the port
};
