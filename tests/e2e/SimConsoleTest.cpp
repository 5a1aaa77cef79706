// The console keyboard of the simulated unit, as a user drives it: keys pressed at set times
// on the event device under the sandbox, and what the station does with them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/PngPixels.h"
#include "e2e/SimProcess.h"
#include "support/TestStation.h"

namespace {

size_t position(const std::string& output, const std::string& text) {
    return output.find(text);
}

// F12 during the loading countdown finds no keyboard thread yet and is lost; once the thread
// runs, SysRq saves the screen, F11 the setup, F10 opens the service shell, and F12 stops the
// unit with the closing screen and status 0, well before the run's own time is up.
TEST(SimConsole, ServiceKeysAndF12StopTheUnitInOrder) {
    TempRoot root;
    const SimRun run =
        runSim({"--root", root.path(), "--for", "50", "--console", "2:F12", "--console", "13:SysRq",
                "--console", "13.5:F11", "--console", "14:F10", "--console", "15:F12"},
               -1);
    const std::string& out = run.output;
    ASSERT_TRUE(WIFEXITED(run.status)) << out;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_NE(position(out, "sim console: F12 lost, the keyboard is not open\n"),
              std::string::npos);
    for (const char* key : {"SysRq", "F11", "F10", "F12"}) {
        EXPECT_NE(position(out, std::string("sim console: ") + key + " pressed\n"),
                  std::string::npos)
            << key << "\n"
            << out;
    }
    EXPECT_NE(position(out, "launched screenshot\n"), std::string::npos);
    EXPECT_NE(position(out, "[info] Save setup\n"), std::string::npos);
    EXPECT_NE(position(out, "sim shell: /opt/sshshell\n"), std::string::npos);

    const size_t exited = position(out, "[info] Exited by KEY_F12\n");
    const size_t closing = position(out, "Close..\n");
    ASSERT_NE(exited, std::string::npos) << out;
    ASSERT_NE(closing, std::string::npos);
    EXPECT_LT(exited, closing);
    EXPECT_NE(position(out, "[info] Zadadedidezu joined Key end\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("Closed!\n"));

    // The screenshot: the operating screen of the running unit, as a real PNG.
    const PngPixels shot = PngPixels::read(root.path() + "/tmp/screen.png");
    ASSERT_EQ(shot.width, 800u);
    ASSERT_EQ(shot.height, 480u);
    // The last picture on the panel: the start picture with the closing message in white.
    const PngPixels panel = PngPixels::read(root.path() + "/tmp/panel.png");
    const PngPixels start = PngPixels::read(root.path() + "/start.png");
    ASSERT_EQ(panel.width, 800u);
    ASSERT_EQ(start.width, 800u);
    int sameAbove = 0, whiteText = 0, shotDiffers = 0;
    for (uint32_t y = 0; y < 480; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const uint8_t* p = panel.at(x, y);
            const uint8_t* s = start.at(x, y);
            if (y < 300) sameAbove += p[0] == s[0] && p[1] == s[1] && p[2] == s[2];
            if (y >= 370 && y < 410) whiteText += p[0] == 255 && p[1] == 255 && p[2] == 255;
            shotDiffers += shot.at(x, y)[0] != p[0];
        }
    }
    EXPECT_EQ(sameAbove, 800 * 300);
    EXPECT_GT(whiteText, 200);
    EXPECT_GT(shotDiffers, 800 * 48);  // the screenshot is not the closing screen
}

}  // namespace
