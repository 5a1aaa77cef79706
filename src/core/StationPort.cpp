/*
 * Opens a serial port in two steps, the device and then its line settings. A failure of either
 * goes through one path that reports it, hands the panel its message and restart code, and undoes
 * the open.
 */
#include "core/StationPort.h"

#include <cstdio>

#include "core/Works.h"

namespace {

bool portFailed(Works& works, SerialPort& port, const std::string& device,
                const StationPortSpec& spec, std::atomic<int32_t>& fd, const char* what) {
    Log& log = *works.sys.log;
    char panelText[100];
    // With kPanelLine the newline is part of the text, so it reaches failMsg as well as standard
    // error.
    std::snprintf(panelText, sizeof panelText, "%s: %s %s%s", spec.panelName, what, device.c_str(),
                  spec.echo == PortFailureEcho::kPanelLine ? "\n" : "");
    switch (spec.echo) {
        case PortFailureEcho::kNone:
            LogPrintf(log, kLogError, "%s %s", what, device.c_str());
            break;
        case PortFailureEcho::kLogLine:
            LogAndErrPrintf(log, kLogError, ErrEnd::Newline, "%s %s", what, device.c_str());
            break;
        case PortFailureEcho::kPanelLine:
            LogPrintf(log, kLogError, "%s %s", what, device.c_str());
            ErrPrintf(log, "%s", panelText);
            break;
    }
    works.failMsg.set(panelText);
    works.failCode = spec.failCode;
    port.close();
    // Replaces the descriptor that OpenStationPort may already have put here, which no longer
    // stands for an open port after the close.
    fd = spec.fdOnFailure;
    return false;
}

}  // namespace

bool OpenStationPort(Works& works, SerialPort& port, const std::string& device,
                     const StationPortSpec& spec, std::atomic<int32_t>& fd) {
    LogPrintf(*works.sys.log, kLogInfo, "Init %s Port %s", spec.name, device.c_str());
    if (!port.open(works.sys.paths.of(device))) {
        return portFailed(works, port, device, spec, fd, "Unable to open device");
    }
    // Shown before the line settings are tried; a refused setting overwrites it with fdOnFailure.
    fd = port.fd();
    if (!port.configure(spec.line)) {
        return portFailed(works, port, device, spec, fd, spec.setFailure);
    }
    return true;
}
