#include "sim/SimShell.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Only plain absolute paths inside the sandbox, never a way out of it.
bool safeAbsolutePath(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.find("/../") == std::string::npos &&
           !path.ends_with("/..");
}

// Control characters (the console's escape sequences) are shown, not sent to the terminal.
std::string printable(const std::string& command) {
    std::string shown;
    for (const unsigned char c : command) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    return shown;
}

// The unit's maintenance commands: each would leave the simulator (a shell, an update, a
// reboot, the host's network), so they are only recorded.
bool isMaintenance(const std::string& command) {
    for (const char* known : {"/opt/sshshell", "/opt/ZibYop/getpack.sh", "reboot",
                              "sudo ifdown --exclude=lo -a && sudo ifup --exclude=lo -a"}) {
        if (command == known) return true;
    }
    return false;
}

}  // namespace

void SimShell::setScreen(const VirtualScreen* screen) {
    std::lock_guard lock(mutex_);
    screen_ = screen;
}

void SimShell::setUsbAudioDevices(int count) {
    std::lock_guard lock(mutex_);
    usbAudioDevices_ = count < 0 ? 0 : count;
}

std::vector<std::string> SimShell::recorded() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

ShellResult SimShell::screenshot(const std::string& command) {
    std::istringstream words(command);
    std::string tool, path;
    words >> tool >> path;
    if (!safeAbsolutePath(path)) return {1, EINVAL};
    std::lock_guard lock(mutex_);
    if (screen_ == nullptr || !screen_->savePng(root_ + path)) return {1, EIO};
    return {0, 0};
}

ShellResult SimShell::answer(const std::string& command) {
    ErrPrintf(log_, "sim shell: %s\n", printable(command).c_str());
    if (startsWith(command, "mount ") && command.find("/opt/set") != std::string::npos) {
        return {0, 0};
    }
    if (command == "mount -o remount defaults,rw /") return {0, 0};
    if (startsWith(command, "/usr/bin/fbgrab ")) return screenshot(command);
    if (isMaintenance(command)) {
        std::lock_guard lock(mutex_);
        recorded_.push_back(command);
        return {0, 0};
    }
    if (startsWith(command, "rm ")) {
        std::istringstream words(command.substr(3));
        std::string path;
        words >> path;
        if (path == "-f") words >> path;
        if (!safeAbsolutePath(path)) return {1, EINVAL};
        const std::string real = root_ + path;
        if (::unlink(real.c_str()) != 0 && errno != ENOENT) return {1, errno};
        return {0, 0};
    }
    return {127, 0};
}

ShellResult SimShell::run(const std::string& command) {
    return answer(command);
}

// A board warming and cooling with its load: 47 °C give or take 3 over ten minutes, the GPU
// a little cooler on the same die.
std::string SimShell::temperatures() {
    constexpr double kMeanC = 47.0, kSwingC = 3.0, kPeriodS = 600.0, kGpuBelowC = 0.4;
    const double seconds = static_cast<double>(clock_.monotonicUs() - startUs_) / 1e6;
    const double cpu = kMeanC + kSwingC * std::sin(2 * std::numbers::pi * seconds / kPeriodS);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f\ntemp=%.1f'C\n", cpu, cpu - kGpuBelowC);
    return text;
}

ShellResult SimShell::read(const std::string& command, std::string& output) {
    output.clear();
    if (command == "my_temp") {
        output = temperatures();
        return {0, 0};
    }
    if (command == "lsusb | grep 0d8c") {
        ErrPrintf(log_, "sim shell: %s\n", command.c_str());
        int devices;
        {
            std::lock_guard lock(mutex_);
            devices = usbAudioDevices_;
        }
        for (int i = 0; i < devices; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "Bus 001 Device %03d: ID 0d8c:01af USB Audio Device\n",
                          4 + i);
            output += line;
        }
        return {devices > 0 ? 0 : 1, 0};  // grep finds nothing: status 1
    }
    // The remote equipment check counts the transceiver's USB sound devices.
    if (command == "lsusb|grep 0d8c:01af |wc -l") {
        std::lock_guard lock(mutex_);
        output = std::to_string(usbAudioDevices_) + "\n";
        return {0, 0};
    }
    return answer(command);
}
