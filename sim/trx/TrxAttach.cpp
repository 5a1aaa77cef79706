/*
 * Prepares a sandbox directory for the simulator, linking device paths to the peers'
 * pseudo-terminals and writing a starting setup file where there is none.
 */
#include "sim/trx/TrxAttach.h"

#include <filesystem>
#include <memory>

#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

bool AttachPeer(const std::string& root, const std::string& device, const std::string& pty) {
    // relative_path drops the leading slash; with it, the joined path would discard root and name
    // the real device.
    const fs::path link = fs::path(root) / fs::path(device).relative_path();
    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    // symlink_status does not follow the link, so a dangling one is replaced too. Anything other
    // than a link stays, and create_symlink then fails.
    if (fs::is_symlink(fs::symlink_status(link, error))) fs::remove(link, error);
    fs::create_symlink(pty, link, error);
    return !error;
}

bool SeedSandboxSetup(const std::string& root) {
    const std::string path = root + "/opt/set/setup.txt";
    std::error_code error;
    if (fs::exists(path, error)) return true;
    Platform platform;
    platform.paths = Paths(root);
    platform.log = std::make_unique<CapturedLog>();
    platform.clock = std::make_unique<SystemClock>();
    SetupRecord setup;
    auto works = std::make_unique<Works>(platform);
    works->setup = &setup;
    InitGlobalVar(*works);
    initSetup(*works);
    // Set after initSetup, so that nothing it puts in the record replaces these values.
    setup.setText(setup_pos::CatSerialPort, 13, "/dev/ttyUSB2");
    // The unit's remote server listens on every interface: a laptop running the simulator
    // does not, unless asked to with --remote.
    setup.set(setup_pos::WebSocket, '0');
    return ReplaceFileDurably(path, FormatSetupText(*works));
}
