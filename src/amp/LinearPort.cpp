#include "amp/LinearPort.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "amp/Crc.h"
#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/StationPort.h"
#include "core/Works.h"
#include "platform/SerialPort.h"

namespace {

// 115200 baud, 8 data bits, 1 stop bit, parity errors ignored, raw; a read waits for one byte
// or 0.5 s. A failure goes to both outlets; the descriptor field goes back to 0.
const StationPortSpec kLinearPort{"Linear", {B115200, 8, 1, true, 1, 5}, "Unable to set comm port",
                                  "Linear", PortFailureEcho::kLogLine,   fail_code::Linear,
                                  0};

}  // namespace

bool OpenLinear(Works& works, SerialPort& port) {
    const std::string device = SettingText(*works.setup, setup_pos::LinPort);
    if (!OpenStationPort(works, port, device, kLinearPort, works.linFD)) return false;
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
