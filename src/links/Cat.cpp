#include "links/Cat.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {

constexpr int kMessageArea = 200;
constexpr int kStartDelayMs = 3000;

bool bridgeWanted(const Works& works) {
    return works.running != 0 && works.setup->is(setup_pos::EnableCAT, '1');
}

// The bridge sees EnableCAT drop within one wait slice.
void pauseWhileBridged(Works& works, int ms) {
    pauseWhile(*works.sys.clock, ms, [&works] { return bridgeWanted(works); });
}

// One byte of the port, waiting in short slices: 1 with a byte, 0 when the bridge is no
// longer wanted, -1 when the port failed or went away.
int readByte(Works& works, uint8_t& byte) {
    CatPortHolder& holder = works.catBridge;
    while (bridgeWanted(works)) {
        // The wait runs without the lock, so that the peer's messages reach the port
        // meanwhile; the read itself is under it, and only while the port is still held.
        const int fd = works.catFD;
        if (fd <= 0) return -1;
        if (!works.sys.clock->waitReadable(fd, kWaitSliceMs)) continue;
        std::lock_guard lock(holder.mutex);
        if (!holder.port.isOpen()) return -1;
        const ssize_t n = holder.port.read(&byte, 1);
        if (n == 1) return 1;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
    }
    return 0;
}

}  // namespace

void ExitCAT(Works& works) {
    CatPortHolder& holder = works.catBridge;
    {
        std::lock_guard lock(holder.mutex);
        if (holder.status_cat == 1 && holder.port.isOpen()) holder.port.close();
        holder.status_cat = 0;
        works.catFD = 0;
    }
    works.remoteFault = 1;
    works.setup->set(setup_pos::EnableCAT, '0');
    AddErrore(works, kFaultRemoteCat);
}

void Cat(Works& works) {
    Log& log = *works.sys.log;
    works.catBridge.status_cat = 0;
    pauseWhileBridged(works, kStartDelayMs);
    const std::string catPort = SettingText(*works.setup, setup_pos::CatPort);
    if (VerifyCAT(works) != 0) {
        LogPrintf(log, kLogError, "Unable to open device %s", catPort.c_str());
        ErrPrintf(log, "CAT: Unable to open device %s\n", catPort.c_str());
        ExitCAT(works);
        return;
    }
    LogPrintf(log, kLogInfo, "OK works->catFD=%d (%s)", works.catFD.load(), catPort.c_str());
    works.catBridge.status_cat = 1;

    uint8_t message[kMessageArea];
    int at = 0;
    std::memset(message, 0, sizeof message);
    while (bridgeWanted(works)) {
        uint8_t byte = 0;
        if (readByte(works, byte) != 1) break;
        message[at] = byte;
        if (byte == ';') {
            if (works.linkCalls.sendWebSockCatFrame != nullptr)
                works.linkCalls.sendWebSockCatFrame(works, message, at + 1);
            at = 0;
            std::memset(message, 0, sizeof message);
        } else if (++at == kMessageArea) {
            // 200 bytes without an end are no CAT message.
            at = 0;
            std::memset(message, 0, sizeof message);
        }
    }
    // Raised on an orderly stop too; the remote stop clears it.
    ExitCAT(works);
}

int VerifyAudioZIB(Works& works) {
    std::string output;
    const ShellResult result = works.sys.shell->read("lsusb|grep 0d8c:01af |wc -l", output);
    if (result.status < 0) {
        ErrPrintf(*works.sys.log, "Error opening pipe.\n");
        return 0;
    }
    return std::atoi(output.c_str());
}

int Find_Remote_Settings(Works& works) {
    if (works.sys.usb == nullptr) return 1;
    std::vector<UsbDeviceId> devices;
    if (works.sys.usb->list(devices) != UsbList::kListed) return 1;
    bool receiver = false;
    for (const UsbDeviceId& device : devices)
        receiver |= device.vendor == works.zibUsbVendor && device.product == works.zibUsbProduct;
    if (!receiver) return 1;
    // A running bridge holds the port already; otherwise the probe finds it and lets it go
    // again, so that the bridge started next probes a free port.
    if (works.catBridge.status_cat != 1) {
        if (VerifyCAT(works) != 0) {
            ErrPrintf(*works.sys.log, "---CAT: Unable to open device %s\n",
                      SettingText(*works.setup, setup_pos::CatPort).c_str());
            return 2;
        }
        ReleaseCatPort(works);
    }
    if (VerifyAudioZIB(works) == 0) return 3;
    return 0;
}
