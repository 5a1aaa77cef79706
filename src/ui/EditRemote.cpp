// The use-mode entry of the settings menu: remote operation chosen only when its equipment is
// there, and started or stopped with ENTER; and the count of the transceiver's audio devices.
#include <string>
#include <string_view>

#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "remote/RemoteControl.h"
#include "ui/Edit.h"
#include "ui/EditEntries.h"

namespace {

namespace p = setup_pos;

// Selecting and running remote operation are two steps: any operation but ENTER flips
// works.remoteMode, and ENTER starts or stops the threads to match it. Switching on passes the
// equipment check only while EnableFFT is '0'; switching off needs none. A refusal leaves the mode
// as it was, sets works.remoteFault and raises the faults.
constexpr const char* kAudioQuery = "lsusb | grep 0d8c";

// Each missing piece of equipment as the fault the operator sees.
void raiseMissing(Works& works, int check, int audioDevices, bool serialLink) {
    // The tests are independent, so one refusal can raise several faults: kRemoteNoAudio with no
    // device counted gives both kFaultAudioRead and kFaultAudioMissing.
    if (check == kRemoteNoReceiver) AddErrore(works, kFaultRemoteUsb);
    if (check == kRemoteNoCat) AddErrore(works, kFaultRemoteCat);
    if (check == kRemoteNoAudio) AddErrore(works, kFaultAudioRead);
    if (audioDevices < 1) AddErrore(works, kFaultAudioMissing);
    if (!serialLink) AddErrore(works, kFaultZibModeOff);
}

void selectRemoteMode(Works& works) {
    Log& log = *works.sys.log;
    if (works.remoteMode == 1) {
        works.remoteMode = 0;
        return;
    }
    if (!works.setup->is(p::EnableFFT, '0')) {
        works.remoteMode = 1;  // the remote components already run
        return;
    }
    const int check = FindRemoteEquipment(works);
    const int audioDevices = Get_AudioZIB(works);
    const char serialLink = works.setup->at(p::SerialLink);
    ErrPrintf(log, "j=%d i=%d enaser=%c\n", audioDevices, check, serialLink);
    if (check == kRemoteAllFound && serialLink == '1' && audioDevices > 0) {
        works.remoteMode = 1;
        works.remoteFault = 0;
        ErrPrintf(log, "Remote GO!\n");
        return;
    }
    works.remoteFault = 1;
    raiseMissing(works, check, audioDevices, serialLink == '1');
    ErrPrintf(log, "Remote ERROR!\n");
}

void startOrStopRemote(Works& works) {
    if (works.remoteMode == 1) {
        // The setting also marks the socket thread as started: while it stays '1', a further ENTER
        // skips this start and only calls StartThreadCommRemote.
        if (works.setup->is(p::WebSocket, '0')) {
            works.setup->set(p::WebSocket, '1');
            StartThreadSoket(works);
        }
        StartThreadCommRemote(works);
    } else {
        ExitThreadRemote(works);
    }
}

}  // namespace

int EditRemoteMode(Works& works, int operation) {
    if (operation == kEditEnter) {
        startOrStopRemote(works);
    } else {
        selectRemoteMode(works);
    }
    return 0;
}

int FindRemoteEquipment(Works& works) {
    auto* check = works.panelCalls.Find_Remote_Settings;
    // With no check installed the answer is a missing receiver, so the mode is refused rather than
    // assumed possible.
    return check != nullptr ? check(works) : kRemoteNoReceiver;
}

int Get_AudioZIB(Works& works) {
    Log& log = *works.sys.log;
    std::string output;
    const ShellResult result = works.sys.shell->read(kAudioQuery, output);
    if (result.status < 0 && output.empty()) {
        ErrPrintf(log, "Error opening pipe.\n");
        return 0;
    }
    int count = 0;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line without a newline ends at the last character: for "ab\ncd", start 3 and end
        // 4 give "cd", and start becomes 5, which ends the loop.
        if (end == std::string::npos) end = output.size() - 1;
        const std::string line = output.substr(start, end - start + 1);
        ErrPrintf(log, "----------------- %s\n", line.c_str());
        ++count;
        start = end + 1;
    }
    // A read that failed after some output has its lines logged but counts as no device, so a
    // partial list cannot enable remote mode.
    if (result.status < 0) {
        ErrPrintf(log, " Error!\n");
        return 0;
    }
    return count;
}
