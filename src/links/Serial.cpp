#include "links/Serial.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "core/AtomicBits.h"
#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/StationPort.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "links/SerialFrames.h"
#include "platform/SerialPort.h"

namespace {

// 1.5 s without a byte is a silent line: the look that finds it comes 1499 ms after the
// first empty one. A wait wakes at least every 100 ms to see the run flags.
constexpr int kSilentMs = 1499;

// The next wait: up to the moment the line counts as silent, then a slice at a time.
int nextWaitMs(int emptyMs) {
    const int left = kSilentMs - emptyMs;
    return left > 0 && left < kWaitSliceMs ? left : kWaitSliceMs;
}
constexpr int kTimeoutHoldMs = 2000;

// 115200 baud, 8N1, parity errors ignored, raw; a read waits for one byte. A refused line
// setting is reported as a device that cannot be opened; standard error gets the panel's text.
const StationPortSpec kSerialPort{"Serial", {B115200, 8, 1, true, 1, 0}, "Unable to open device",
                                  "Serial", PortFailureEcho::kPanelLine, fail_code::Serial,
                                  -1};

// Fault 8 once per hold-off, whichever link set the hold-off.
void silenceFault(Works& works, int where) {
    if (works.serTimeoutHold != 0) return;
    AddErrore(works, kFaultTrxLink);
    works.serTimeoutHold = kTimeoutHoldMs;
    ErrPrintf(*works.sys.log, "---------------------------------------TIMEOUT serial %d\n", where);
}

void writeCommand(Works& works, SerialPort& port, const char* text) {
    writeSerialPort(port, text, static_cast<int>(std::strlen(text)), works);
}

// A port that cannot be opened or set up ends only this thread: the panel offers to start it
// again (the cable may just be unplugged) and the amplifier stays protected meanwhile.
bool openPort(Works& works, SerialPort& port, const std::string& device) {
    if (!OpenStationPort(works, port, device, kSerialPort, works.serFD)) {
        AddErrore(works, kFaultTrxLink);
        return false;
    }
    Log& log = *works.sys.log;
    LogPrintf(log, kLogInfo, "OK works->serFD=%d (%s)", port.fd(), device.c_str());
    ErrPrintf(log, "------------------ OK works->serFD=%d (%s)\n", port.fd(), device.c_str());
    return true;
}

// Gives the port back when the link ends, whichever way its loop is left: the descriptor's
// number never outlives the port.
struct TrxPortRelease {
    Works& works;
    ~TrxPortRelease() { ReleaseTrxPort(works); }
};

// The body of a frame whose type, marker and length were read.
void readBody(Works& works, SerialPort& port, int type, uint8_t marker, int length, uint8_t* body,
              uint8_t* rotated) {
    const bool spectrum = type == 0 && marker == '0';
    const bool parameters = type == 1 && marker == '1';
    if (type > 1) {
        LogPrintf(*works.sys.log, kLogError, "Error3");
        return;
    }
    if (!spectrum && !parameters) return;
    std::memset(body, 0, kSerialBodyMax);
    if (!readSerialPort(works, port, body, length)) return;
    if (parameters) {
        storeParameters(works, length, body);
        if (works.linkCalls.sendWebSockSerParFrame != nullptr)
            works.linkCalls.sendWebSockSerParFrame(works, body, length);
        return;
    }
    if (!works.setup->is(setup_pos::SpectrumSource, '0')) return;
    TrxParams now{};
    getParameters(now, works);
    RotateSpectrum(body, SpectrumStart(now.mode, now.shiftHz, now.offsetHz), rotated);
    int count = length - kSpectrumHead;
    if (count > kSpectrumBins) count = kSpectrumBins;
    if (count > 0 && works.linkCalls.sendWebSockSerSpectrFrame != nullptr)
        works.linkCalls.sendWebSockSerSpectrFrame(works, rotated, count);
}

}  // namespace

bool SerialLinkWanted(const Works& works) {
    return LinksRun(works) && works.setup->is(setup_pos::SerialLink, '1');
}

ssize_t writeSerialPort(SerialPort& port, const char* data, int length, Works& works) {
    if (length <= 0) return 0;
    // The remote link's receiving thread writes the peer's bodies to the same line.
    std::lock_guard lock(works.trxPort.mutex);
    // The port continues after partial writes and gives up when the device fails or stays
    // full for 0.5 s, so a line that has gone away cannot hold the link here.
    return port.write(data, static_cast<size_t>(length));
}

bool readSerialPort(Works& works, SerialPort& port, uint8_t* buffer, int count) {
    Clock& clock = *works.sys.clock;
    int got = 0;
    int emptyMs = 0;
    while (got < count) {
        if (!SerialLinkWanted(works)) return false;
        const SerialPort::Wait wait = port.waitForBytes(clock, nextWaitMs(emptyMs));
        emptyMs += wait.waitedMs;
        if (wait.bytes <= 0) {
            // Not restarted: once the hold-off has run out the fault comes again.
            if (emptyMs >= kSilentMs) silenceFault(works, 3);
            continue;
        }
        const ssize_t n = port.read(buffer + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
        } else {
            clock.sleepMs(1);
        }
    }
    return true;
}

bool decodeCmdParameters(Works& works, SerialPort& port, uint8_t digits[4], uint8_t marker[1],
                         int& length) {
    length = 0;
    if (!readSerialPort(works, port, marker, 1)) return false;
    if (!readSerialPort(works, port, digits, 4)) return false;
    char text[5];
    length = DecodeFrameLength(digits, text);
    if (length >= kSerialBodyMax) {
        ErrPrintf(*works.sys.log, "----------> 3SERIAL : ERROR dataLength %d   %s!!!!!!\n", length,
                  text);
        length = kSerialBodyMax - 1;
    }
    return true;
}

namespace {

// The end of a search asks the transceiver back to receive; the request becomes the settling.
void sendAskedRx(Works& works, SerialPort& port) {
    const uint8_t flags = works.tuneFlags;
    if ((flags & kTuneFlagToRx) == 0) return;
    writeCommand(works, port, "RX;");
    ErrPrintf(*works.sys.log, "SENT ZIB RX;! (0x%x)\n", flags);
    ChangeBits<uint8_t>(works.tuneFlags, kTuneFlagToRx, kTuneFlagSettle);
}

}  // namespace

// Other threads never write to this port: their requests ride on tuneFlags and txTestFlags
// and go out here, after a frame, so the link talks only while the transceiver streams. A
// tuner request is a pair of bits: the asker sets the first, and this link swaps it for the
// second once the command is out (ToRx becomes Settle, Carrier becomes CarrierAsked).
void SendPendingTrxCommands(Works& works, SerialPort& port) {
    Log& log = *works.sys.log;
    sendAskedRx(works, port);
    if ((works.tuneFlags & kTuneFlagCarrier) != 0) {
        writeCommand(works, port, "TU120;TX2;");
        ErrPrintf(log, "SENT ZIB TX2;! (0x%x)\n", works.tuneFlags.load());
        // One step: the refresh must never see the carrier neither asked nor awaited, or it
        // asks for it a second time.
        ChangeBits<uint8_t>(works.tuneFlags, kTuneFlagCarrier, kTuneFlagCarrierAsked);
    }
    // The panel's transmit test: Request is pending, Start tells a start from a stop.
    const uint8_t test = works.txTestFlags;
    if ((test & kTxTestFlagRequest) == 0) return;
    if ((test & kTxTestFlagStart) == 0) {
        writeCommand(works, port, "RX;");
        ErrPrintf(log, "SENT ZIB RX...\n");
        // Refresh passes in which the end of this transmission starts no automatic tuning.
        works.txTestHold = 30;
        works.txTestFlags.fetch_and(static_cast<uint8_t>(~kTxTestFlagRequest));
        return;
    }
    const bool b4 = (test & kTxTestFlagAntennaSwitch) != 0;
    const bool b5 = (test & kTxTestFlagAntennaDone) != 0;
    // AntennaSwitch is set when the panel changed the amplifier's AN value for the test and
    // AntennaDone when the amplifier's reply confirmed it: one without the other means the
    // change is still on its way, and the start waits for the next frame.
    if (b4 != b5) return;
    writeCommand(works, port, "TU120;TX2;");
    ErrPrintf(log, "SENT ZIB TX2...\n");
    works.txTestFlags.fetch_and(static_cast<uint8_t>(~kTxTestFlagRequest));
}

void Serial(Works& works) {
    const std::string device = SettingText(*works.setup, setup_pos::SerPort);
    SerialPort opened;
    if (!openPort(works, opened, device)) return;
    HoldTrxPort(works, std::move(opened));
    const TrxPortRelease release{works};
    // Only this thread opens or closes it, so its reads need not take the holder's lock.
    SerialPort& port = works.trxPort.port;
    static_assert(kSerialBodyMax >= kSpectrumBins);
    uint8_t body[kSerialBodyMax];
    uint8_t rotated[kSpectrumBins];
    Clock& clock = *works.sys.clock;
    int emptyMs = 0;
    while (SerialLinkWanted(works)) {
        const SerialPort::Wait wait = port.waitForBytes(clock, nextWaitMs(emptyMs));
        emptyMs += wait.waitedMs;
        if (wait.bytes <= 0) {
            // At the stop no frame may come again, and a transceiver whose stream has halted
            // may still be keyed: the end of a search goes out without one.
            if (works.running == 0) sendAskedRx(works, port);
            if (emptyMs >= kSilentMs) {
                silenceFault(works, 1);
                // The next count starts a millisecond on, after the look that found the silence.
                emptyMs = 0;
                clock.sleepMs(1);
            }
            continue;
        }
        uint8_t type = 0;
        const ssize_t n = port.read(&type, 1);
        if (n != 1) {
            LogPrintf(*works.sys.log, kLogError, "error %d", static_cast<int>(n));
            silenceFault(works, 2);
            clock.sleepMs(1);
            continue;
        }
        emptyMs = 0;
        if (type > 14) continue;  // not a frame start: hunting goes on
        uint8_t digits[4];
        uint8_t marker[1];
        int length = 0;
        if (!decodeCmdParameters(works, port, digits, marker, length)) break;
        readBody(works, port, type, marker[0], length, body, rotated);
        SendPendingTrxCommands(works, port);
    }
    ErrPrintf(
        *works.sys.log, "---------------------------------------Serial EXIT %x\n",
        static_cast<unsigned>(static_cast<unsigned char>(works.setup->at(setup_pos::SerialLink))));
}
