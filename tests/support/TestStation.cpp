/*
 * Builds a station record on test doubles under a temporary root and maps station paths into that
 * root for file access. The platform owns the doubles, while raw pointers taken before each move
 * let tests reach them. The platform is filled before the record is made from it, and the record
 * is wired before its globals are initialised.
 */
#include "support/TestStation.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempRoot::TempRoot() {
    std::string pattern = (fs::temp_directory_path() / "zibtest-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempRoot::~TempRoot() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

TestStation::TestStation(Time time) {
    platform_.paths = Paths(root_.path());
    auto log = std::make_unique<CapturedLog>();
    auto shell = std::make_unique<ScriptedShell>();
    auto screen = std::make_unique<VirtualScreen>();
    log_ = log.get();
    shell_ = shell.get();
    screen_ = screen.get();
    platform_.log = std::move(log);
    platform_.shell = std::move(shell);
    platform_.screen = std::move(screen);
    if (time == Time::kVirtual) {
        auto clock = std::make_unique<VirtualClock>();
        clock_ = clock.get();
        platform_.clock = std::move(clock);
    } else {
        platform_.clock = std::make_unique<SystemClock>();
    }
    // Keyboards and GPIO take the platform's clock, so it has to be chosen first.
    platform_.keyboards = std::make_unique<EventKeyboards>(platform_.paths, *platform_.clock);
    auto gpio = std::make_unique<SimulatedGpio>(platform_.clock.get());
    gpio_ = gpio.get();
    platform_.gpio = std::move(gpio);
    // writeFile creates no parent folders, so the common ones are made here.
    for (const char* folder : {"/opt/set", "/etc/network", "/dev", "/tmp"}) {
        fs::create_directories(root_.path() + folder);
    }
    works_ = std::make_unique<Works>(platform_);
    WireStationRecord(*works_, objects_);
    threads_.attach(*works_);
    InitGlobalVar(*works_);
}

void TestStation::writeFile(const std::string& absolute, const std::string& content) const {
    std::ofstream(file(absolute), std::ios::binary) << content;
}

void TestStation::attachPeer(const std::string& peerLine, const std::string& device) const {
    // Throws if the device path already exists.
    fs::create_symlink(peerLine, file(device));
}

std::string TestStation::readFile(const std::string& absolute) const {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(file(absolute), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
