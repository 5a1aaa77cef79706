#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/SerialPort.h"

struct Works;

// What standard error gets when a station port fails: nothing, the system log's line, or
// the panel's text, which then ends in a newline.
enum class PortFailureEcho { kNone, kLogLine, kPanelLine };

// What tells the station's serial ports apart when they are opened: their line settings and
// their words.
struct StationPortSpec {
    const char* name;        // "Init <name> Port <device>" on the system log
    SerialSettings line;     // speed, framing, read wait
    const char* setFailure;  // what a refused line setting is called
    const char* panelName;   // the panel's text: "<panelName>: <what> <device>"
    PortFailureEcho echo;
    int32_t failCode;     // the thread the panel offers to start again
    int32_t fdOnFailure;  // left in the descriptor field
};

// Opens device (a station path) with the port's line settings and shows the descriptor in
// fd. On failure it says why in the port's words, hands the panel failCode and failMsg (the
// panel offers a restart: the cable may just be unplugged), leaves fdOnFailure in fd, closes
// the port and returns false.
bool OpenStationPort(Works& works, SerialPort& port, const std::string& device,
                     const StationPortSpec& spec, std::atomic<int32_t>& fd);
