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

}  // namespace

ShellResult SimShell::answer(const std::string& command) {
    ErrPrintf(log_, "sim shell: %s\n", printable(command).c_str());
    if (startsWith(command, "mount ") && command.find("/opt/set") != std::string::npos) {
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
    // The transceiver's USB sound device is attached, so that the remote equipment check passes.
    if (command == "lsusb|grep 0d8c:01af |wc -l") {
        output = "1\n";
        return {0, 0};
    }
    return answer(command);
}
