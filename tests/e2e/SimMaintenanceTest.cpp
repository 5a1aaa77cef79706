// The simulator's answers to the unit's maintenance commands: the screenshot tool saves the
// virtual screen, the service commands are recorded and never run, the USB query is answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/PngPixels.h"
#include "platform/Screen.h"
#include "sim/SimShell.h"
#include "support/TestStation.h"

namespace {

// Both screenshot tests send this whole line, so the output path has to be picked out from ahead
// of the redirections.
constexpr const char* kScreenshot = "/usr/bin/fbgrab /tmp/screen.png >/dev/null 2>&1 </dev/null";

class SimShellMaintenance : public ::testing::Test {
  protected:
    // The sandbox gets its tmp folder first, so a screenshot that fails cannot be failing for want
    // of a place to write.
    void SetUp() override { std::filesystem::create_directories(root.path() + "/tmp"); }

    // These three stand before shell because members are built in the order of declaration and
    // shell's initializer uses them.
    TempRoot root;
    CapturedLog log;
    VirtualClock clock;
    SimShell shell{root.path(), log, clock};
};

TEST_F(SimShellMaintenance, ScreenshotIsAPngOfTheScreenAsPresented) {
    VirtualScreen screen;
    auto device = screen.open("/dev/fb0");
    ASSERT_NE(device->map(800 * 480 * 4), nullptr);
    // Blue, green, red, unused in each pixel: a gradient and one marked pixel.
    std::vector<uint8_t> picture(800 * 480 * 4);
    // The bytes run 0, 2, 4, 7, 9 and repeat after 768 bytes, or 192 pixels. A row of 800 pixels
    // is no multiple of that, so swapped channels or a shifted row show up as differences.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint8_t>(i * 7 / 3);
    // Row 470, column 790 is byte (376000 + 790) * 4 = 1507160, near the lower right corner.
    const size_t marked = (size_t(470) * 800 + 790) * 4;
    picture[marked] = 0x11;
    picture[marked + 1] = 0x22;
    picture[marked + 2] = 0x33;
    device->present(picture.data(), picture.size());
    shell.setScreen(&screen);

    ASSERT_EQ(shell.run(kScreenshot).status, 0);
    const PngPixels saved = PngPixels::read(root.path() + "/tmp/screen.png");
    ASSERT_EQ(saved.width, 800u);
    ASSERT_EQ(saved.height, 480u);
    size_t differing = 0;
    for (uint32_t y = 0; y < 480; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            // The screen holds blue first and the PNG red first, so 0 is compared with 2.
            // Differences are counted so that a wrong picture gives one failure instead of up to
            // 384000.
            const uint8_t* bgr = &picture[(size_t(y) * 800 + x) * 4];
            const uint8_t* rgba = saved.at(x, y);
            differing += rgba[0] != bgr[2] || rgba[1] != bgr[1] || rgba[2] != bgr[0];
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(saved.at(790, 470)[0], 0x33);
    EXPECT_TRUE(shell.recorded().empty());
}

TEST_F(SimShellMaintenance, ScreenshotFailsWithoutAScreenOrOutsideTheSandbox) {
    // This has to run before setScreen: the missing screen is the cause of failure here.
    EXPECT_NE(shell.run(kScreenshot).status, 0);
    EXPECT_FALSE(std::filesystem::exists(root.path() + "/tmp/screen.png"));
    VirtualScreen screen;
    auto device = screen.open("/dev/fb0");
    ASSERT_NE(device->map(800 * 480 * 4), nullptr);
    shell.setScreen(&screen);
    // With a screen attached only the path can be at fault. This one climbs to the folder above
    // the root, where the last check looks; the next has no leading slash.
    EXPECT_NE(shell.run("/usr/bin/fbgrab /tmp/../../screen.png").status, 0);
    EXPECT_NE(shell.run("/usr/bin/fbgrab screen.png").status, 0);
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(root.path()).parent_path() / "screen.png"));
}

TEST_F(SimShellMaintenance, ServiceCommandsAreRecordedAndSucceedWithoutRunning) {
    const std::vector<std::string> asked = {
        "/opt/sshshell", "/opt/ZibYop/getpack.sh", "reboot",
        "sudo ifdown --exclude=lo -a && sudo ifup --exclude=lo -a"};
    for (const auto& command : asked)
        EXPECT_EQ(shell.run(command).status, 0) << command;
    EXPECT_EQ(shell.run("mount -o remount defaults,rw /").status, 0);
    EXPECT_EQ(shell.run("reboot now").status, 127);  // not the unit's command: not known
    // Equality also checks the order, and that neither the mount nor the unknown command was
    // recorded.
    EXPECT_EQ(shell.recorded(), asked);
    for (const auto& command : asked)
        EXPECT_TRUE(log.hasProgress("sim shell: " + command + "\n")) << command;
}

TEST_F(SimShellMaintenance, UsbAudioQueryPrintsOneLinePerCodec) {
    for (const int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        shell.setUsbAudioDevices(count);
        std::string output;
        const ShellResult result = shell.read("lsusb | grep 0d8c", output);
        int lines = 0, vendorLines = 0;
        // The increment steps past each match, so the search cannot find the same line end twice.
        for (size_t at = 0; (at = output.find('\n', at)) != std::string::npos; ++at)
            ++lines;
        for (size_t at = 0; (at = output.find(" 0d8c:", at)) != std::string::npos; ++at)
            ++vendorLines;
        EXPECT_EQ(lines, count);
        EXPECT_EQ(vendorLines, count);
        EXPECT_EQ(result.status, count > 0 ? 0 : 1);  // as grep ends when it finds nothing
    }
}

}  // namespace
