/*
 * Takes over, closes and writes the transceiver's port under the holder's mutex, with serFD
 * changed in the same locked step as the port.
 */
#include <mutex>
#include <utility>

#include "core/Works.h"
#include "links/Serial.h"

void HoldTrxPort(Works& works, SerialPort&& port) {
    TrxPortHolder& holder = works.trxPort;
    std::lock_guard lock(holder.mutex);
    holder.port = std::move(port);
    works.serFD = holder.port.isOpen() ? holder.port.fd() : 0;
}

void ReleaseTrxPort(Works& works) {
    TrxPortHolder& holder = works.trxPort;
    std::lock_guard lock(holder.mutex);
    holder.port.close();
    works.serFD = 0;
}

ssize_t WriteTrxPort(Works& works, const uint8_t* data, size_t size) {
    TrxPortHolder& holder = works.trxPort;
    std::lock_guard lock(holder.mutex);
    // Tested under the lock, so ReleaseTrxPort cannot close the port before the write.
    if (!holder.port.isOpen()) return kTrxPortClosed;
    return holder.port.write(data, size);
}
