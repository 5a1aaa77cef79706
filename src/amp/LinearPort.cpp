#include "amp/LinearPort.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "amp/Crc.h"
#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "platform/SerialPort.h"

namespace {

// 115200 baud, 8 data bits, parity errors ignored, raw; a read waits for one byte or 0.5 s.
SerialSettings linearSettings() {
    SerialSettings settings;
    settings.baud = B115200;
    settings.dataBits = 8;
    settings.stopBits = 1;
    settings.ignoreParityErrors = true;
    settings.vmin = 1;
    settings.vtime = 5;
    return settings;
}

void fail(Works& works, const char* what, const std::string& device) {
    LogPrintf(*works.sys.log, kLogError, "%s %s", what, device.c_str());
    ErrPrintf(*works.sys.log, "%s %s\n", what, device.c_str());
    char message[100];
    std::snprintf(message, sizeof message, "Linear: %s %s", what, device.c_str());
    works.failMsg.set(message);
    works.failCode = 1;
}

}  // namespace

bool OpenLinear(Works& works, SerialPort& port) {
    const std::string device = SettingText(*works.setup, setup_pos::LinPort);
    LogPrintf(*works.sys.log, kLogInfo, "Init Linear Port %s", device.c_str());
    if (!port.open(works.sys.paths.of(device))) {
        fail(works, "Unable to open device", device);
        return false;
    }
    works.linFD = port.fd();
    if (!port.configure(linearSettings())) {
        fail(works, "Unable to set comm port", device);
        port.close();
        works.linFD = 0;
        return false;
    }
    ErrPrintf(*works.sys.log, "OK works->linFD=%d (%s) stato:%d\n", port.fd(), device.c_str(),
              linearProcessStatus.load());
    LogPrintf(*works.sys.log, kLogInfo, "OK works->linFD=%d (%s)", port.fd(), device.c_str());
    return true;
}

ssize_t writeLinearPort(SerialPort& port, const char* text, int length, Works& works) {
    (void)works;
    char frame[2 + 64];
    if (length < 0 || length > 64) return -1;
    const uint8_t crc = Sys_Crc8Calculation(text, static_cast<size_t>(length));
    std::snprintf(frame, 3, "%02x", crc);
    std::memcpy(frame + 2, text, static_cast<size_t>(length));
    // One write for the whole frame; the port carries on after partial writes and gives up
    // only when the device fails or stays full.
    const ssize_t written = port.write(frame, static_cast<size_t>(length) + 2);
    counterrortimeout = 0;
    return written;
}
