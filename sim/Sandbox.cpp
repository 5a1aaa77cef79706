#include "sim/Sandbox.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

std::string programFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

std::string freshFolder() {
    std::string pattern = programFolder() + "/sandbox-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace

std::string PrepareSandbox(const std::string& root) {
    const std::string base = root.empty() ? freshFolder() : fs::absolute(root).string();
    if (base.empty()) return {};
    std::error_code error;
    for (const char* folder : {"/opt/set", "/etc/network", "/dev", "/tmp"}) {
        fs::create_directories(base + folder, error);
        if (error) return {};
    }
    // The installation's start scripts leave this marker; the station removes it after 30 s.
    UniqueFd marker(::open((base + "/opt/good").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return base;
}
