/*
 * Finds the CAT port by asking the candidate devices in turn, and guards its handover to the
 * bridge. VerifyCAT opens, sets and probes each device through a port of its own; the one that
 * answers is moved into works.catBridge under the holder's lock, where the bridge reads it and
 * WriteCatPort sends the peer's messages. A successful probe leaves the port open, so a caller
 * that starts no bridge has to give it back with ReleaseCatPort, as Find_Remote_Settings does.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "links/Cat.h"

namespace {

constexpr const char* kCatDevices = "/dev";
constexpr const char* kCatDevicePrefix = "RIDIROD";
constexpr int kAnswerArea = 200;
constexpr int kAnswerBytes = 5;
constexpr int kAnswerWaitMs = 1000;  // per byte, as a 1 s read time-out would
constexpr int kAnswerEndWaitMs = 100;

// 115200 baud, 8 data bits, no parity, 1 stop bit, parity errors ignored, raw, reads with no
// minimum count and a 1 s time-out.
const SerialSettings kProbeSettings{B115200, 8, 1, true, 0, 10};

// The station's names of the candidate devices, in name order.
std::vector<std::string> candidates(Works& works) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed, a directory that cannot be opened gives an empty list instead of
    // an exception. The names keep the plain "/dev/" form, because VerifyCAT maps them through
    // paths.of itself when it opens them.
    for (const auto& entry : fs::directory_iterator(works.sys.paths.of(kCatDevices), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kCatDevicePrefix, 0) == 0)
            names.push_back(std::string(kCatDevices) + "/" + name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reads the probe's answer one byte at a time; a wait that brings nothing ends it.
std::string readAnswer(Works& works, SerialPort& port, const std::string& name) {
    Log& log = *works.sys.log;
    // Zeroed and far longer than the five bytes read, so the text is terminated at each step and
    // can be logged while still incomplete.
    char answer[kAnswerArea] = {};
    int have = 0;
    while (have < kAnswerBytes) {
        const SerialPort::Wait wait = port.waitForBytes(*works.sys.clock, kAnswerWaitMs);
        // A device that stays silent costs one wait of 1 s; the limit applies anew to each byte,
        // so a slow one can take nearly 5 s.
        const ssize_t n = wait.bytes > 0 ? port.read(answer + have, 1) : 0;
        if (n > 0) ++have;
        LogPrintf(log, kLogInfo, "Received %d \"%s\" %s", static_cast<int>(n), answer,
                  name.c_str());
        if (n <= 0) break;
    }
    LogPrintf(log, kLogInfo, "Received \"%s\" %s", answer, name.c_str());
    return answer;
}

// The probe reads the five bytes it needs; the answer's own ";" that follows is taken off the
// line here, so that the bridge does not forward it to the peer as a message of its own.
void dropAnswerEnd(Works& works, SerialPort& port) {
    if (port.waitForBytes(*works.sys.clock, kAnswerEndWaitMs).bytes <= 0) return;
    char end = 0;
    port.read(&end, 1);
}

}  // namespace

int VerifyCAT(Works& works) {
    Log& log = *works.sys.log;
    ErrPrintf(log, "CAT serial search...\n");
    const std::vector<std::string> names = candidates(works);
    if (names.empty()) {
        ErrPrintf(log, "No CAT serial port found");
        return -1;
    }
    CatPortHolder& holder = works.catBridge;
    // Last name first. The order is by text, so RIDIROD2 is tried before RIDIROD10.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const char* device = name->c_str();
        SerialPort port;
        if (!port.open(works.sys.paths.of(*name))) {
            LogPrintf(log, kLogInfo, "Cannot open %s, error %d -%s", device, errno,
                      std::strerror(errno));
            works.sys.clock->sleepMs(2);
            continue;
        }
        LogPrintf(log, kLogInfo, "Opened  %s", device);
        ErrPrintf(log, "Opened %s---------------------------------------------\n", device);
        if (!port.configure(kProbeSettings)) {
            LogPrintf(log, kLogInfo, "Cannot set %s, error %d -%s", device, errno,
                      std::strerror(errno));
            works.sys.clock->sleepMs(2);
            continue;
        }
        LogPrintf(log, kLogInfo, "Set %s", device);
        ErrPrintf(log, "set %s---------------------------------------------\n", device);
        LogPrintf(log, kLogInfo, "Send \"DT;\" %s", device);
        port.write("DT;", 3);
        LogPrintf(log, kLogInfo, "Sent \"DT;\" %s", device);
        ErrPrintf(log, "sent %s---------------------------------------------\n", device);
        const std::string answer = readAnswer(works, port, *name);
        // Exactly five bytes were read at most, so a shorter or different answer moves the search
        // on to the next device.
        if (answer.rfind("DT001", 0) == 0) {
            ErrPrintf(log, "received DT001; %s---------------------------------------------\n",
                      device);
            dropAnswerEnd(works, port);
            // The lock is taken only now: the probe's waits ran on the local port and held up no
            // other thread. The port and catFD change together under it, so WriteCatPort never
            // sees one without the other.
            std::lock_guard lock(holder.mutex);
            holder.port = std::move(port);
            works.catFD = holder.port.fd();
            ErrPrintf(log, "CAT serial found:  %s---------------------------------------------\n",
                      device);
            return 0;
        }
        port.close();
        LogPrintf(log, kLogInfo, "Cannot connect ZIB using %s", device);
        works.sys.clock->sleepMs(2);
    }
    // The configured name serves only these messages; the search above does not use it.
    const std::string catPort = SettingText(*works.setup, setup_pos::CatPort);
    LogPrintf(log, kLogError, "Unable to open device %s", catPort.c_str());
    ErrPrintf(log, "CAT: Unable to open device %s\n", catPort.c_str());
    return -1;
}

void ReleaseCatPort(Works& works) {
    CatPortHolder& holder = works.catBridge;
    std::lock_guard lock(holder.mutex);
    // Status 1 means that Cat is using the port, and closing it here would end the bridge's reads;
    // ExitCAT closes it then.
    if (holder.status_cat == 1) return;
    holder.port.close();
    works.catFD = 0;
}

ssize_t WriteCatPort(Works& works, const uint8_t* data, size_t size) {
    CatPortHolder& holder = works.catBridge;
    std::lock_guard lock(holder.mutex);
    if (works.catFD <= 0 || !holder.port.isOpen()) return kCatPortClosed;
    // Written with the lock held, so ExitCAT and ReleaseCatPort wait for a slow write to return
    // before they close the port.
    return holder.port.write(data, size);
}
