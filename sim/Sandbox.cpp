#include "sim/Sandbox.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Files.h"
#include "platform/UniqueFd.h"

namespace fs = std::filesystem;

namespace {

// A fan table as a unit leaves the factory with: quiet while cool, full speed near the limit.
constexpr const char* kExampleFanTable =
    ";Ventola: temperature (C) and fan speed (%)\n"
    ";rows in ascending temperature\n"
    "25.0 20\n"
    "35.0 35\n"
    "40.0 50\n"
    "45.0 65\n"
    "50.0 80\n"
    "55.0 100\n"
    "90.0 100\n";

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

// The installation's screen pictures in the working folder (the sandbox root), the system's
// font faces, and the two installation faces under /opt/fonts (a free face of that family).
bool installPanelFiles(const std::string& base) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ZIB_ASSETS_DIR, error)) {
        if (entry.path().extension() != ".png") continue;
        fs::copy_file(entry.path(), base + "/" + entry.path().filename().string(),
                      fs::copy_options::overwrite_existing, error);
        if (error) return false;
    }
    if (error) return false;
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
    const std::string paratype = "/usr/share/fonts/truetype/paratype";
    const struct {
        std::string target, link;
    } faces[] = {
        {dejavu + "/DejaVuSans.ttf", dejavu + "/DejaVuSans.ttf"},
        {dejavu + "/DejaVuSans-Bold.ttf", dejavu + "/DejaVuSans-Bold.ttf"},
        {dejavu + "/DejaVuSans-Oblique.ttf", dejavu + "/DejaVuSans-Oblique.ttf"},
        {paratype + "/PTS55F.ttf", "/opt/fonts/PTS55F_W.ttf"},
        {paratype + "/PTS75F.ttf", "/opt/fonts/PTS75F_W.ttf"},
    };
    for (const auto& face : faces) {
        const fs::path link = base + face.link;
        fs::create_directories(link.parent_path(), error);
        if (error) return false;
        fs::remove(link, error);
        fs::create_symlink(face.target, link, error);
        if (error) return false;
    }
    return true;
}

// Copies an example where the sandbox has nothing of its own. Something that is not a file in
// its place (a folder, a fifo) is the sandbox's own too: it stays, and is reported.
bool installExample(const fs::path& example, const fs::path& target,
                    std::vector<std::string>* notices) {
    std::error_code error;
    const fs::file_status there = fs::status(target, error);
    if (fs::exists(there)) {
        if (!fs::is_regular_file(there) && notices != nullptr) {
            notices->push_back(
                target.string() + (fs::is_directory(there) ? " is a folder" : " is not a file") +
                ", not the example " + example.filename().string() + ": the example is left out");
        }
        return true;
    }
    fs::copy_file(example, target, fs::copy_options::skip_existing, error);
    return !error;
}

// The example tables beside the program (band table, tune memories, config.txt, filter.txt of
// bank 1) go into the settings folder where the folder has none of its own.
bool installExampleTables(const std::string& base, std::vector<std::string>* notices) {
    std::error_code error;
    const fs::path tables = fs::path(programFolder()) / "sandbox-tables";
    if (!fs::is_directory(tables, error)) return true;  // nothing to add
    for (const fs::directory_entry& entry : fs::directory_iterator(tables, error)) {
        const fs::path target = fs::path(base) / "opt/set" / entry.path().filename();
        if (!installExample(entry.path(), target, notices)) return false;
    }
    return !error;
}

// The example network settings beside the program (a static address) where the sandbox has
// none of its own: the menu rewrites that file, and a kept sandbox keeps its edits.
bool installNetworkSettings(const std::string& base, std::vector<std::string>* notices) {
    std::error_code error;
    const fs::path example = fs::path(programFolder()) / "sandbox-network/interfaces";
    if (!fs::is_regular_file(example, error)) return true;  // nothing to add
    return installExample(example, fs::path(base) / "etc/network/interfaces", notices);
}

}  // namespace

std::string PrepareSandbox(const std::string& root, std::vector<std::string>* notices) {
    const std::string base = root.empty() ? freshFolder() : fs::absolute(root).string();
    if (base.empty()) return {};
    std::error_code error;
    for (const char* folder : {"/opt/set", "/etc/network", "/dev", "/tmp"}) {
        fs::create_directories(base + folder, error);
        if (error) return {};
    }
    const std::string fanTable = base + "/opt/set/ventola.txt";
    if (!fs::exists(fanTable, error) && !ReplaceFileDurably(fanTable, kExampleFanTable)) return {};
    if (!installPanelFiles(base)) return {};
    if (!installExampleTables(base, notices)) return {};
    if (!installNetworkSettings(base, notices)) return {};
    // The installation's start scripts leave this marker; the station removes it after 30 s.
    UniqueFd marker(::open((base + "/opt/good").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return base;
}
