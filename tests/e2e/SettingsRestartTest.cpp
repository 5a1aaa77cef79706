// The whole station at its panel, twice on the same sandbox: the keys change three settings of
// different kinds and ENTER saves each; after a restart the station holds the same values.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/SimProcess.h"
#include "platform/Files.h"
#include "support/TestStation.h"

namespace {

// The value of "key: value" in a setup file, or an empty text.
std::string setting(const std::string& setup, const std::string& key) {
    const size_t at = setup.find("\n" + key + ": ");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 3;
    return setup.substr(from, setup.find('\n', from) - from);
}

TEST(SettingsRestart, ToggleFloatWithRepeatAndNetworkOctetSurviveARestart) {
    TempRoot root;
    // The operating screen is up about 8 s after the start. Taps of 0.3 s, 0.7 s apart, stay
    // well clear of the long press (0.5 s) and are seen even when the machine is busy:
    //   SET, down to "Input Sens", edit, plus (the toggle), ENTER;
    //   down four times to "Target SWR", edit, plus held 2 s (0 to 1.00, then repeats), ENTER;
    //   down four times to the IP address, edit, plus on its last octet, left, plus on the
    //   third octet, ENTER.
    const struct {
        int key;
        double hold;
    } presses[] = {
        {5, 0.3}, {4, 0.3}, {6, 0.3}, {5, 0.3}, {6, 0.3},                      // toggle
        {4, 0.3}, {4, 0.3}, {4, 0.3}, {4, 0.3}, {6, 0.3}, {5, 2.0}, {6, 0.3},  // float
        {4, 0.3}, {4, 0.3}, {4, 0.3}, {4, 0.3}, {6, 0.3}, {5, 0.3}, {2, 0.3},  // octets
        {5, 0.3}, {6, 0.3},
    };
    std::vector<std::string> args{"--root", root.path(), "--for", "32"};
    double at = 10;
    for (const auto& press : presses) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f:%d:%.1f", at, press.key, press.hold);
        args.push_back("--keys");
        args.push_back(text);
        at += press.hold + 0.4;
    }
    const SimRun first = runSim(args);
    ASSERT_TRUE(WIFEXITED(first.status)) << first.output;
    ASSERT_EQ(WEXITSTATUS(first.status), 0);

    std::string setup;
    ASSERT_TRUE(ReadWholeFile(root.path() + "/opt/set/setup.txt", setup));
    EXPECT_EQ(setting(setup, "FreqSensIn"), "1") << setup;
    // Hundredths: the first step gives 1.00, and the held key repeats at least five times more.
    const std::string swr = setting(setup, "SWRescAutoTune");
    ASSERT_FALSE(swr.empty()) << setup;
    EXPECT_GE(std::atoi(swr.c_str()), 105) << swr;
    EXPECT_LE(std::atoi(swr.c_str()), 200) << swr;
    std::string network;
    ASSERT_TRUE(ReadWholeFile(root.path() + "/etc/network/interfaces", network));
    EXPECT_NE(network.find("\naddress 192.168.2.51\n"), std::string::npos) << network;
    EXPECT_NE(network.find("\nnetmask 255.255.255.0\n"), std::string::npos);
    EXPECT_NE(first.output.find("sim shell: sudo ifdown --exclude=lo -a && sudo ifup "
                                "--exclude=lo -a\n"),
              std::string::npos);

    // The restart. F11 writes the setup from what the station holds: the file comes out the
    // same only if every value came back.
    const SimRun second = runSim(
        {"--root", root.path(), "--for", "30", "--console", "12:F11", "--console", "14:F12"});
    ASSERT_TRUE(WIFEXITED(second.status)) << second.output;
    EXPECT_EQ(WEXITSTATUS(second.status), 0);
    EXPECT_NE(second.output.find("[info] Save setup\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("\nip: 192.168.2.51\n"), std::string::npos);
    EXPECT_NE(second.output.find("[info] FreqSensIn: -1-\n"), std::string::npos);
    std::string rewritten;
    ASSERT_TRUE(ReadWholeFile(root.path() + "/opt/set/setup.txt", rewritten));
    EXPECT_EQ(rewritten, setup);
}

}  // namespace
