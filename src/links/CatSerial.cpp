/*
 * Keeps catFreq current by polling over a serial line, one command and one five-byte answer at a
 * time. CatSerial steps through catProcessStatus: 3 sends the command, 2 collects the answer byte
 * by byte, 1 decodes it and goes back to 3. A silent line drops the partial answer and leads to a
 * new poll after a pause. The run flag and the setup byte are looked at before each step, so
 * clearing either one ends the loop.
 */
#include "links/CatSerial.h"

#include <cstdio>
#include <string>

#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/StationPort.h"
#include "core/Works.h"
#include "links/CatFrames.h"
#include "platform/SerialPort.h"

std::atomic<int32_t> counterimeoutCAT{0};
std::atomic<int32_t> lastCommandSent{0};
std::atomic<int32_t> catProcessStatus{0};

namespace {

// An answer not begun 1499 ms after the poll is a silence; a wait wakes at least every wait
// slice to see the run flags.
constexpr int kCatSilentMs = 1499;

// 38400 baud, 8 data bits, no parity, 2 stop bits, parity errors ignored, raw. A failure goes
// to the system log and the panel only.
const StationPortSpec kCatSerialPort{
    "CATSerial", {B38400, 8, 2, true, 1, 0}, "Unable to set comm port",
    "CAT",       PortFailureEcho::kNone,     fail_code::CatSerial,
    -1};

bool pollWanted(const Works& works) {
    return works.running != 0 && works.setup->is(setup_pos::CatSerialPoll, '1');
}

// A pause that still lets the thread end within a wait slice of its flag dropping.
void pauseWhilePolling(Works& works, int ms) {
    pauseWhile(*works.sys.clock, ms, [&works] { return pollWanted(works); });
}

}  // namespace

void writeSerialCatPort(SerialPort& port, const uint8_t* data, int length) {
    if (length > 0) port.write(data, static_cast<size_t>(length));
    // Restarted after the write, so the silence is measured from the command and not from the
    // previous answer.
    counterimeoutCAT = 0;
}

void DecodeCatSerialCmd(Works& works, const uint8_t answer[5]) {
    if (lastCommandSent == 3) {
        const int32_t hz = CatAnswerFrequency(answer);
        if (hz >= 0) {
            works.catFreq = hz;
        } else {
            // catFreq is left as it was, so readers keep the last frequency that decoded.
            ErrPrintf(*works.sys.log, "CAT FT817 freq not decoded :  %02x %02x %02x %02x %02x\n",
                      answer[0], answer[1], answer[2], answer[3], answer[4]);
        }
    }
    // Keeps the next poll at least 20 ms behind this answer.
    works.sys.clock->sleepMs(20);
    lastCommandSent = 0;
}

void CatSerial(Works& works) {
    Log& log = *works.sys.log;
    const std::string device = SettingText(*works.setup, setup_pos::CatSerialPort);
    SerialPort port;
    if (!OpenStationPort(works, port, device, kCatSerialPort, works.catSerFD)) return;
    LogPrintf(log, kLogInfo, "OK works->catSerFD=%d (%s)", port.fd(), device.c_str());
    ErrPrintf(log, "---------------- OK works->catSerFD=%d (%s)\n", port.fd(), device.c_str());
    lastCommandSent = 0;
    catProcessStatus = 3;

    uint8_t answer[5] = {};
    int have = 0;
    while (pollWanted(works)) {
        if (catProcessStatus == 3) {
            writeSerialCatPort(port, kCatReadFrequency, sizeof kCatReadFrequency);
            lastCommandSent = 3;
            catProcessStatus = 2;
        } else if (catProcessStatus == 2) {
            // The last wait is cut to end on the limit: with 1450 ms counted, 49 ms are left and
            // only those are waited.
            const int left = kCatSilentMs - counterimeoutCAT;
            const SerialPort::Wait wait = port.waitForBytes(
                *works.sys.clock, left > 0 && left < kWaitSliceMs ? left : kWaitSliceMs);
            counterimeoutCAT += wait.waitedMs;
            if (wait.bytes <= 0) {
                // Received bytes do not restart the count, so an answer that stops halfway ends
                // here too, and its bytes must be dropped or they would shift the next answer.
                if (counterimeoutCAT >= kCatSilentMs) {
                    ErrPrintf(log, "<<<<<<<<<<<<<<<<<<<<TIMEOUT SERIAL CAT!!!!\n");
                    have = 0;
                    pauseWhilePolling(works, 1000);
                    catProcessStatus = 3;
                }
                continue;
            }
            uint8_t byte = 0;
            const ssize_t n = port.read(&byte, 1);
            if (n != 1) {
                LogPrintf(log, kLogError, "timeout %d\n", static_cast<int>(n));
                works.sys.clock->sleepMs(20);
                continue;
            }
            answer[have++] = byte;
            if (have == 5) catProcessStatus = 1;
        } else {
            DecodeCatSerialCmd(works, answer);
            have = 0;
            catProcessStatus = 3;
        }
    }
}
