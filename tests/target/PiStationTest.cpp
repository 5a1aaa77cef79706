// The unit's program on an emulated Raspberry Pi 3 (scripts/emulated-pi builds the guest):
// the simulated amplifier controller on the guest's /dev/ttyAMA0, screenshots of its
// /dev/fb0 against what the station's engine draws on the host, the GPIO page with a key
// pressed from the host, and the orderly stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "display/Fb.h"
#include "display/Png.h"
#include "display/TTF.h"
#include "sim/Sandbox.h"
#include "sim/amp/AmpController.h"
#include "support/TestStation.h"
#include "target/QemuPi.h"
#include "ui/Labels.h"
#include "ui/Menu.h"

namespace {

std::string guestFolder, workFolder;

// A frame as the engine leaves it in the framebuffer: blue, green, red, unused per pixel.
using Frame = std::vector<uint8_t>;

// The frames of the start as the station's engine draws them on a virtual screen: the start
// picture, its countdown, and the operating picture with the soft keys.
struct ExpectedFrames {
    Frame start;
    Frame countdown[6];  // "Loading ... n" for n = 0..5
    Frame operatingBackground;
    Frame operating;
    Frame meters;  // the picture the refresh puts behind the meters of a 60 W unit
};

ExpectedFrames drawExpectedFrames() {
    ExpectedFrames frames;
    TestStation station;
    PrepareSandbox(station.root());
    Works& works = station.works();
    works.fbOwner = fbInit(works);
    works.fb = works.fbOwner.get();
    LoadStationFonts(works);
    const auto show = [&](const char* picture) {
        works.imageName.set(picture);
        getPng(works);
        fbSetBack(works.fb);
        fbRealize(works.fb);
        return station.screen().pixels();
    };
    frames.start = show("start");
    for (int n = 5; n >= 0; --n) {
        fbSetBack(works.fb);
        char text[32];
        std::snprintf(text, sizeof text, "Loading ...%2d", n);
        putString(9, 300, 400, text, 255, 255, 255, works.fb);
        fbRealize(works.fb);
        frames.countdown[n] = station.screen().pixels();
    }
    frames.operatingBackground = show("statusB");
    InitMenuVesk(works);
    LoadButtons(works);
    fbRealize(works.fb);
    frames.operating = station.screen().pixels();
    frames.meters = show("img1");
    return frames;
}

bool samePixel(const Shot& shot, const Frame& frame, size_t i) {
    return shot.rgb[3 * i] == frame[4 * i + 2] && shot.rgb[3 * i + 1] == frame[4 * i + 1] &&
           shot.rgb[3 * i + 2] == frame[4 * i];
}

bool identical(const Shot& shot, const Frame& frame) {
    if (shot.width != 800 || shot.height != 480 || frame.size() != 800u * 480 * 4) return false;
    for (size_t i = 0; i < 800u * 480; ++i)
        if (!samePixel(shot, frame, i)) return false;
    return true;
}

// The soft-key bar, the bottom rows of the panel.
constexpr size_t kKeyBarFirstRow = 420;

// Of the soft-key bar's pixels where `content` differs from `background`, the share the shot
// has as content draws them. The boxes above it show readings, which differ from run to run.
double shareOfKeys(const Shot& shot, const Frame& content, const Frame& background) {
    size_t drawn = 0, matching = 0;
    for (size_t i = kKeyBarFirstRow * 800; i < 800u * 480; ++i) {
        if (content[4 * i] == background[4 * i] && content[4 * i + 1] == background[4 * i + 1] &&
            content[4 * i + 2] == background[4 * i + 2])
            continue;
        ++drawn;
        matching += samePixel(shot, content, i);
    }
    return drawn == 0 ? 0 : static_cast<double>(matching) / drawn;
}

double shareOfFrame(const Shot& shot, const Frame& frame) {
    size_t matching = 0;
    for (size_t i = 0; i < 800u * 480; ++i)
        matching += samePixel(shot, frame, i);
    return static_cast<double>(matching) / (800.0 * 480);
}

void keep(const Shot& shot, const std::string& name) {
    std::ofstream out(workFolder + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()),
              static_cast<std::streamsize>(shot.rgb.size()));
}

void keep(const Frame& frame, const std::string& name) {
    Shot shot{800, 480, std::vector<uint8_t>(800u * 480 * 3)};
    for (size_t i = 0; i < 800u * 480; ++i) {
        shot.rgb[3 * i] = frame[4 * i + 2];
        shot.rgb[3 * i + 1] = frame[4 * i + 1];
        shot.rgb[3 * i + 2] = frame[4 * i];
    }
    keep(shot, name);
}

// The rest of the console line that starts with `prefix` (the tty ends its lines with CR LF).
std::string consoleValue(const std::string& console, const std::string& prefix) {
    const size_t at = console.find(prefix);
    if (at == std::string::npos) return "(no line " + prefix + ")";
    std::string value = console.substr(at + prefix.size());
    value = value.substr(0, value.find_first_of("\r\n"));
    return value;
}

// The function of a GPIO pin from the function-select registers (0 input, 1 output).
int pinFunction(const uint32_t select[3], int pin) {
    return static_cast<int>((select[pin / 10] >> (3 * (pin % 10))) & 7);
}

// The GPIO block of the board's bus, and the panel keys 1-6 on GPIO 22-27 (low = pressed).
constexpr uint64_t kGpioBase = 0x3f200000;
constexpr uint64_t kGpioSet0 = kGpioBase + 0x1c;
constexpr uint64_t kGpioClear0 = kGpioBase + 0x28;
constexpr uint32_t kKeyPins = 0x3fu << 22;
constexpr uint32_t keyPin(int key) {
    return 1u << (21 + key);
}

// The texts the unit's start-up list puts on the wire, in its order (values left out where
// they come from the settings); the optional thresholds are not among them.
const char* const kStartupList[] = {"VSM;", "ER0000;", "ER0001;", "ER0002;", "MP0;",
                                    "AN",   "SA",      "FS",      "MT1",     "PS",
                                    "GM",   "GS;",     "CPFFFF;", "MR0;"};

TEST(PiStation, StartsDrawsPollsTheAmplifierAndStopsInOrder) {
    for (const char* file : {"vmlinuz", "pi3.dtb", "initramfs.gz"}) {
        if (!std::filesystem::exists(guestFolder + "/" + file))
            GTEST_SKIP() << "no guest in '" << guestFolder << "' (" << file
                         << "): build it with scripts/emulated-pi guest";
    }
    const ExpectedFrames expected = drawExpectedFrames();

    AmpController amp;
    ASSERT_TRUE(amp.open());
    ASSERT_TRUE(amp.start());
    struct StopPeer {
        AmpController& amp;
        ~StopPeer() { amp.stop(); }
    } stopPeer{amp};

    QemuPi pi({guestFolder, workFolder}, amp.devicePath());
    ASSERT_TRUE(pi.started());
    // QEMU models no pull-ups: the keys would read pressed (low) from the start. The panel's
    // pull-ups hold them high on the board; here the host does.
    ASSERT_TRUE(pi.writeRegister(kGpioSet0, kKeyPins));
    ASSERT_TRUE(pi.waitForConsole("guest: started zibyop", 120000)) << pi.console();
    EXPECT_NE(pi.console().find("ttyAMA0=yes"), std::string::npos) << pi.console();

    // The screens in their order: the start picture, its countdown, the operating screen.
    bool sawStart = false, sawOperating = false;
    std::vector<int> countdown;
    Shot shot;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!sawOperating && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(pi.screenshot(shot));
        if (identical(shot, expected.start)) {
            sawStart = true;
            keep(shot, "start");
        }
        for (int n = 0; n <= 5; ++n) {
            if ((countdown.empty() || countdown.back() != n) &&
                identical(shot, expected.countdown[n])) {
                countdown.push_back(n);
                keep(shot, "countdown-" + std::to_string(n));
            }
        }
        // The operating screen: the soft keys as the engine draws them, and once the refresh
        // runs, the meters on their picture wherever no needle, box or key covers it.
        if (shareOfKeys(shot, expected.operating, expected.operatingBackground) > 0.95 &&
            shareOfFrame(shot, expected.meters) > 0.75) {
            sawOperating = true;
            keep(shot, "operating");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!sawOperating) {
        keep(shot, "last");
        keep(expected.operating, "expected-operating");
    }
    EXPECT_TRUE(sawStart || !countdown.empty());
    ASSERT_GE(countdown.size(), 2u) << "countdown frames seen: " << countdown.size();
    for (size_t i = 1; i < countdown.size(); ++i)
        EXPECT_LT(countdown[i], countdown[i - 1]);
    ASSERT_TRUE(sawOperating) << "soft keys "
                              << shareOfKeys(shot, expected.operating, expected.operatingBackground)
                              << ", meters " << shareOfFrame(shot, expected.meters);

    // The wire: the start-up list in its order, then the status and frequency polls.
    ASSERT_TRUE(amp.waitForCommands(40, 30000)) << amp.commandsSeen();
    const std::vector<std::string> commands = amp.commands();
    size_t next = 0;
    for (const std::string& command : commands) {
        if (next < std::size(kStartupList) && command.starts_with(kStartupList[next])) ++next;
    }
    EXPECT_EQ(next, std::size(kStartupList));
    int status = 0, frequency = 0;
    for (const std::string& command : commands) {
        status += command == "ST;";
        frequency += command == "FM;";
    }
    EXPECT_GE(status, 5);
    EXPECT_GE(frequency, 5);
    EXPECT_EQ(amp.badFrames(), 0);

    // The GPIO page as the button thread configured it: the I/O board lines and the poll mark
    // outputs, the keys inputs.
    uint32_t select[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pi.readRegister(kGpioBase + 4 * i, select[i]));
    for (int pin : {4, 6, 16})
        EXPECT_EQ(pinFunction(select, pin), 1) << "pin " << pin;
    for (int pin = 22; pin <= 27; ++pin)
        EXPECT_EQ(pinFunction(select, pin), 0) << "pin " << pin;

    // A short press of key 5 opens the menu: the soft keys are no longer the main screen's.
    ASSERT_TRUE(pi.writeRegister(kGpioClear0, keyPin(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pi.writeRegister(kGpioSet0, keyPin(5)));
    bool answered = false;
    double keysLeft = 1;  // share of the main screen's soft-key pixels still shown
    const auto pressed = std::chrono::steady_clock::now();
    while (!answered && std::chrono::steady_clock::now() < pressed + std::chrono::seconds(30)) {
        ASSERT_TRUE(pi.screenshot(shot));
        keysLeft = shareOfKeys(shot, expected.operating, expected.operatingBackground);
        answered = keysLeft < 0.9;
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(answered) << "the screen did not answer key 5: " << keysLeft
                          << " of the main soft keys still shown";
    keep(shot, answered ? "menu" : "after-key");

    // The orderly stop: SIGTERM in the guest, the closing screen, status 0, QEMU ends.
    ASSERT_TRUE(pi.writeConsole("stop\n"));
    ASSERT_TRUE(pi.waitForConsole("guest: zibyop exit status", 60000)) << pi.console();
    EXPECT_EQ(pi.waitForExit(30000), 0);  // which reads the rest of the console too
    EXPECT_NE(pi.console().find("Closed!"), std::string::npos);
    EXPECT_EQ(consoleValue(pi.console(), "guest: zibyop exit status "), "0") << pi.console();
    std::ofstream(workFolder + "/console.log") << pi.console();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--guest")
            guestFolder = argv[++i];
        else if (option == "--work")
            workFolder = argv[++i];
    }
    if (workFolder.empty()) workFolder = std::filesystem::temp_directory_path().string();
    return RUN_ALL_TESTS();
}
