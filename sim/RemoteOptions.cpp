#include "sim/RemoteOptions.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/ThreadName.h"
#include "sim/rx/SimReceiver.h"
#include "sim/alsa/SoundDevices.h"
#include "sim/trx/TrxAttach.h"

const char* const kRemoteUsage =
    "  --remote server|client --port P [--server ADDR] [--cat-type SECONDS:TEXT]...\n";

namespace {

bool number(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

// The link's settings in the sandbox's setup file. The CAT bridge starts with remote
// operation: its flag stays '0' so that the start-up's remote start turns it on, and the
// receiver's flag marks remote operation as wanted.
bool writeLinkSettings(const std::string& root, const RemoteOptions& options) {
    Platform platform;
    platform.paths = Paths(root);
    platform.log = std::make_unique<CapturedLog>();
    platform.clock = std::make_unique<SystemClock>();
    platform.shell = std::make_unique<ScriptedShell>();
    SetupRecord setup;
    auto works = std::make_unique<Works>(platform);
    works->setup = &setup;
    InitGlobalVar(*works);
    readSetup(*works);
    setup.set(setup_pos::WebSocket, options.mode == "server" ? '1' : '2');
    if (options.port > 0) works->TcpPort = static_cast<uint16_t>(options.port);
    if (!options.server.empty()) {
        setup.setText(setup_pos::Server, 16, options.server);
        works->serverHost.set(options.server);
    }
    // The receiver's stream sends a spectrum every Divide-th transfer; the default 0 would
    // send one at most, before the client is there.
    if (options.mode == "server" && works->Divide < 1) works->Divide = 4;
    setup.set(setup_pos::EnableCAT, '0');
    // Audio starts with remote operation as well, on the sandbox's sound device.
    setup.set(setup_pos::EnableRead, '0');
    setup.set(setup_pos::EnableWrite, '0');
    setup.set(setup_pos::EnableFFT, '1');
    return ReplaceFileDurably(root + "/opt/set/setup.txt", FormatSetupText(*works));
}

// The unit's sound device "hw:1": tone bursts to capture (1 kHz at the server, 1.5 kHz at the
// client, so that each end can tell what it hears), and a minute of what it plays kept in a
// file for listening.
bool attachSoundDevice(const std::string& root, const RemoteOptions& options) {
    SoundDevice device;
    device.name = "hw";
    device.toneHz = options.mode == "server" ? 1000 : 1500;
    device.captureLog = root + "/tmp/audio-captured.log";
    device.playbackLog = root + "/tmp/audio-played.log";
    device.playbackRaw = root + "/tmp/audio-played.raw";
    device.rawMaxBytes = 60L * 48000 * 4;
    std::error_code ignored;
    for (const std::string& file : {device.captureLog, device.playbackLog, device.playbackRaw})
        std::filesystem::remove(file, ignored);
    return UseSoundDevices(root + "/tmp/asound.conf", {device});
}

}  // namespace

bool ParseRemoteOption(int argc, char** argv, int& i, RemoteOptions& options, bool& bad) {
    const char* name = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(name, "--remote") != 0 && std::strcmp(name, "--port") != 0 &&
        std::strcmp(name, "--server") != 0 && std::strcmp(name, "--cat-type") != 0) {
        return false;
    }
    if (!hasValue) {
        bad = true;
        return true;
    }
    const char* value = argv[++i];
    if (std::strcmp(name, "--remote") == 0) {
        options.mode = value;
        bad |= options.mode != "server" && options.mode != "client";
    } else if (std::strcmp(name, "--port") == 0) {
        bad |= !number(value, 1, 65535, options.port);
    } else if (std::strcmp(name, "--server") == 0) {
        options.server = value;
        bad |= options.server.empty() || options.server.size() > 15;
    } else {
        const char* colon = std::strchr(value, ':');
        RemoteOptions::Typed typed;
        bad |=
            colon == nullptr || !number(std::string(value, colon).c_str(), 0, 86400, typed.seconds);
        if (colon != nullptr) typed.text = colon + 1;
        options.typed.push_back(typed);
    }
    return true;
}

SimRemote::SimRemote(const std::string& root, const RemoteOptions& options, Platform& platform,
                     Log& log) {
    if (options.mode.empty()) return;
    ok_ = writeLinkSettings(root, options) && attachSoundDevice(root, options);
    const auto role = options.mode == "server" ? CatBridgeDevice::Role::kTransceiver
                                               : CatBridgeDevice::Role::kOperator;
    device_ = std::make_unique<CatBridgeDevice>(role, &log);
    ok_ = ok_ && device_->open() && AttachPeer(root, "/dev/RIDIROD0", device_->devicePath()) &&
          device_->start();
    // The receiver model that remote operation needs is on the bus.
    UsbDeviceId receiver{kZibUsbVendor, kZibUsbProduct};
    platform.usb = std::make_unique<ListedUsbBus>(std::vector<UsbDeviceId>{receiver});
    // Its stream: three tones below the centre over the noise floor, which the client's plot
    // shows at their offsets with the wide spectrum (Enable1600 on).
    server_ = options.mode == "server";
    if (server_)
        platform.usbSessions =
            std::make_unique<SimReceiverSessions>(std::vector<SimReceiverSessions::Tone>{
                {-10000.0, 0.3}, {-25000.0, 0.03}, {-40000.0, 0.003}});
    if (options.typed.empty()) return;
    typist_ = std::thread([this, typed = options.typed] {
        SetThisThreadName("sim-cattypist");
        const auto start = std::chrono::steady_clock::now();
        for (const RemoteOptions::Typed& step : typed) {
            const auto at = start + std::chrono::seconds(step.seconds);
            while (!stopping_ && std::chrono::steady_clock::now() < at)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (stopping_) return;
            device_->type(step.text);
        }
    });
}

namespace {

// EnableFFT marks remote operation as wanted in the sandbox's setup, so the start-up's remote
// start leaves the receiver's stream alone; it is started here as the panel's retry would.
void startReceiverStream(Works& works) {
    if (works.setup->is(setup_pos::EnableFFT, '1') && !thrFFT.alive()) StartZibReadFFT(works);
}

}  // namespace

void (*SimRemote::afterStart() const)(Works&) {
    return server_ ? startReceiverStream : nullptr;
}

SimRemote::~SimRemote() {
    stopping_ = true;
    if (typist_.joinable()) typist_.join();
    if (device_) device_->stop();
}
