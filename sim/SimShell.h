#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/Shell.h"

// The simulator's command interpreter: it runs nothing. It logs every command it is asked to
// run, answers the settings-folder and root remounts with success, and carries out "rm" of a
// file inside the sandbox itself. The screenshot tool ("/usr/bin/fbgrab FILE ...") saves the
// virtual screen as a PNG at FILE inside the sandbox. The maintenance commands (the service
// shell, the update script, "reboot", the network restart) are recorded and succeed without
// running. "lsusb | grep 0d8c" prints one line for each simulated USB audio codec of the
// transceiver, and the remote check's count of them is the same number. Anything else fails with status 127. The temperature query "my_temp", asked
// once a second, is answered without a log line: the CPU temperature in °C, then the GPU's as
// "temp=NN.N'C", both drifting slowly with the clock.
class SimShell : public Shell {
  public:
    SimShell(std::string root, Log& log, Clock& clock)
        : root_(std::move(root)), log_(log), clock_(clock), startUs_(clock.monotonicUs()) {}

    // The screen the screenshot tool saves; none: the tool fails.
    void setScreen(const VirtualScreen* screen);
    void setUsbAudioDevices(int count);

    ShellResult run(const std::string& command) override;
    ShellResult read(const std::string& command, std::string& output) override;

    // The maintenance commands asked for so far, in order.
    std::vector<std::string> recorded() const;

  private:
    ShellResult answer(const std::string& command);
    ShellResult screenshot(const std::string& command);
    std::string temperatures();

    std::string root_;
    Log& log_;
    Clock& clock_;
    int64_t startUs_;
    mutable std::mutex mutex_;  // guards the members below
    const VirtualScreen* screen_ = nullptr;
    int usbAudioDevices_ = 1;
    std::vector<std::string> recorded_;
};
