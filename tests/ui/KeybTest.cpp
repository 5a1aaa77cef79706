// The console keyboard thread on the simulated event device: a FIFO under the station's root
// carrying the kernel's own event records.
#include "ui/Keyb.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/Works.h"
#include "platform/Keyboard.h"
#include "sim/SimKeyboard.h"
#include "support/TestStation.h"

namespace {

constexpr const char* kScreenshot = "/usr/bin/fbgrab /tmp/screen.png >/dev/null 2>&1 </dev/null";
constexpr const char* kLoopStarted =
    "Continuous keyboard loop started, please end using Control C\n";

// The station's keyboard service, noting the virtual time of every look for a keyboard.
class WatchedKeyboards : public Keyboards {
  public:
    WatchedKeyboards(std::unique_ptr<Keyboards> inner, Clock& clock)
        : inner_(std::move(inner)), clock_(clock) {}
    std::string find() override {
        {
            std::lock_guard lock(mutex_);
            looks_.push_back(clock_.monotonicMs());
        }
        return inner_->find();
    }
    std::unique_ptr<KeyboardDevice> open(const std::string& path, int& error) override {
        return inner_->open(path, error);
    }
    std::vector<int64_t> looks() const {
        std::lock_guard lock(mutex_);
        return looks_;
    }

  private:
    std::unique_ptr<Keyboards> inner_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::vector<int64_t> looks_;
};

class KeybTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto watched =
            std::make_unique<WatchedKeyboards>(std::move(works.sys.keyboards), station.clock());
        keyboards = watched.get();
        works.sys.keyboards = std::move(watched);
    }

    void startThread() {
        station.threads().start([this] {
            keyb(works);
            ended = true;
        });
    }
    int systemCount(const std::string& text) {
        int n = 0;
        for (const auto& line : station.log().systemLines())
            n += line.text == text;
        return n;
    }
    int progressCount(const std::string& text) {
        const auto texts = log.progressTexts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    // Waits until the thread has opened the keyboard for the nth time: the loop's line is in
    // the system log, then on standard error.
    bool opened(int nth = 1) {
        return waitFor([&] {
            return systemCount(kLoopStarted) >= nth && progressCount(kLoopStarted) >= nth;
        });
    }
    // F11 after the keys under test: once its line is there, every key before it was handled.
    bool pressMarker() {
        const size_t before = setupWrites();
        return keyboard.pressKey("F11") && waitFor([&] { return setupWrites() > before; });
    }
    // Setup writes that have ended: the read-only remount is their last step.
    size_t setupWrites() {
        const auto commands = shell.commands();
        return std::count(commands.begin(), commands.end(), "mount -v -n -o remount -r /opt/set");
    }

    TestStation station;
    Works& works = station.works();
    CapturedLog& log = station.log();
    ScriptedShell& shell = station.shell();
    WatchedKeyboards* keyboards = nullptr;
    std::atomic<bool> ended{false};
    SimKeyboard keyboard{station.root()};
};

TEST_F(KeybTest, OpensAPluggedInKeyboardWithItsLines) {
    ASSERT_TRUE(keyboard.plugIn());
    startThread();
    ASSERT_TRUE(opened());
    EXPECT_EQ(log.progressTexts(),
              (std::vector<std::string>{"keyb open..\n", std::string(113, '*') + "\n",
                                        "Keyboard opened\n", kLoopStarted}));
    const auto lines = log.systemLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Keyboard function entered");
    EXPECT_EQ(lines[1].text, "Keyboard opened");
    EXPECT_EQ(lines[2].text, kLoopStarted);
    for (const auto& line : lines)
        EXPECT_EQ(line.level, kLogInfo);
    EXPECT_EQ(shell.commands(), (std::vector<std::string>{"stty -echo"}));
    EXPECT_EQ(keyboards->looks(), (std::vector<int64_t>{0}));
}

TEST_F(KeybTest, LooksForAKeyboardEvery20SecondsUntilOneIsPluggedIn) {
    startThread();
    ASSERT_TRUE(waitFor([&] { return keyboards->looks().size() >= 3; }));
    EXPECT_TRUE(log.systemLines().size() == 1u);  // only the entry line: no keyboard, no error
    ASSERT_TRUE(keyboard.plugIn());
    ASSERT_TRUE(opened());
    const std::vector<int64_t> looks = keyboards->looks();
    for (size_t i = 0; i < looks.size(); ++i)
        EXPECT_EQ(looks[i], 20000 * static_cast<int64_t>(i)) << i;
}

TEST_F(KeybTest, AKeyboardThatWillNotOpenIsTriedAgainEvery20Seconds) {
    const std::string path = station.file("/dev/input/by-id/gone-event-kbd");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_symlink(station.file("/dev/input/event9"), path);  // nothing there
    startThread();
    ASSERT_TRUE(waitFor([&] { return keyboards->looks().size() >= 3; }));
    const std::string line = "Cannot open " + path + ", error 2 -No such file or directory";
    const std::vector<int64_t> looks = keyboards->looks();
    EXPECT_EQ(looks[1] - looks[0], 20000);
    EXPECT_EQ(looks[2] - looks[1], 20000);
    EXPECT_GE(systemCount(line), 2);
    EXPECT_LE(systemCount(line), static_cast<int>(keyboards->looks().size()));
    EXPECT_TRUE(log.hasSystem(kLogError, line));
    EXPECT_TRUE(log.hasProgress(line + "\n"));
}

TEST_F(KeybTest, EachServiceKeyDoesItsOneThing) {
    const struct {
        const char* key;
        std::vector<std::string> commands;
        std::vector<std::string> lines;  // of the system log, in order
        bool setupWritten;
        uint8_t updateFlags;
    } cases[] = {
        {"SysRq", {kScreenshot}, {"launching screenshot", "launched screenshot"}, false, 0},
        {"F11",
         {"mount -o remount defaults,rw /opt/set", "mount -v -n -o remount -r /opt/set"},
         {"Save setup"},
         true,
         0},
        {"F10", {"/opt/sshshell"}, {"launching ssh", "launched ssh"}, false, 0x02},
    };
    ASSERT_TRUE(keyboard.plugIn());
    startThread();
    ASSERT_TRUE(opened());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        log.clear();
        shell.clear();
        works.updateFlags = 0;
        std::filesystem::remove(station.file("/opt/set/setup.txt"));
        ASSERT_TRUE(keyboard.pressKey(c.key));
        // The setup's write ends after its line: the commands show when it has.
        ASSERT_TRUE(waitFor([&] {
            return systemCount(c.lines.back()) == 1 && shell.commands().size() == c.commands.size();
        }));
        EXPECT_EQ(shell.commands(), c.commands);
        std::vector<std::string> lines;
        for (const auto& line : log.systemLines())
            lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(std::filesystem::exists(station.file("/opt/set/setup.txt")), c.setupWritten);
        EXPECT_EQ(works.updateFlags, c.updateFlags);
        EXPECT_EQ(works.running, 1);
    }
    EXPECT_TRUE(log.hasProgress("launching ssh\n"));
}

TEST_F(KeybTest, RepeatsReleasesAndOtherKeysDoNothing) {
    ASSERT_TRUE(keyboard.plugIn());
    startThread();
    ASSERT_TRUE(opened());
    shell.clear();
    // A held key's repeats and a release, without their press: not even F12 acts on those.
    for (uint16_t code : {KEY_F12, KEY_SYSRQ, KEY_F10}) {
        ASSERT_TRUE(keyboard.send(EV_KEY, code, 2));
        ASSERT_TRUE(keyboard.send(EV_KEY, code, 0));
    }
    for (uint16_t code = KEY_F1; code <= KEY_F9; ++code)
        ASSERT_TRUE(keyboard.press(code, 3));
    ASSERT_TRUE(keyboard.press(KEY_ESC));
    ASSERT_TRUE(keyboard.send(EV_MSC, KEY_F12, 1));  // a key's code in another kind of event
    // A press held for five repeats is one screenshot.
    ASSERT_TRUE(keyboard.press(KEY_SYSRQ, 5));
    ASSERT_TRUE(pressMarker());
    EXPECT_EQ(works.running, 1);
    EXPECT_EQ(works.updateFlags, 0);
    EXPECT_EQ(systemCount("launching screenshot"), 1);
    EXPECT_EQ(shell.commands(),
              (std::vector<std::string>{kScreenshot, "mount -o remount defaults,rw /opt/set",
                                        "mount -v -n -o remount -r /opt/set"}));
}

TEST_F(KeybTest, F12StopsTheUnitAndLetsTheKeyboardGo) {
    ASSERT_TRUE(keyboard.plugIn());
    startThread();
    ASSERT_TRUE(opened());
    ASSERT_TRUE(keyboard.pressKey("F12"));
    ASSERT_TRUE(waitFor([&] { return ended.load(); }));
    EXPECT_EQ(works.running, 0);
    EXPECT_TRUE(log.hasSystem(kLogInfo, "Exited by KEY_F12"));
    EXPECT_EQ(shell.commands(),
              (std::vector<std::string>{"stty -echo", "/bin/stty sane", "/usr/bin/tput clear"}));
    EXPECT_FALSE(keyboard.pressKey("F11"));  // nobody has the device open any more
}

TEST_F(KeybTest, AStopElsewhereEndsTheThreadWhereverItWaits) {
    for (const bool plugged : {false, true}) {
        SCOPED_TRACE(plugged ? "reading the keyboard" : "searching");
        TestStation bench;
        SimKeyboard device(bench.root());
        if (plugged) {
            ASSERT_TRUE(device.plugIn());
        }
        std::atomic<bool> done{false};
        bench.threads().start([&] {
            keyb(bench.works());
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return !bench.log().systemLines().empty(); }));
        if (plugged) {
            ASSERT_TRUE(waitFor([&] { return bench.log().hasProgress(kLoopStarted); }));
        }
        bench.works().running = 0;
        ASSERT_TRUE(waitFor([&] { return done.load(); }));
        EXPECT_EQ(bench.shell().commands().back(), "stty sane");
        EXPECT_FALSE(bench.log().hasSystem(kLogInfo, "Exited by KEY_F12"));
    }
}

// Pulled out, a keyboard makes every read fail. The thread says so once, lets the device go
// and looks for it again at the pace of its search; over 5 s there is one error line.
TEST_F(KeybTest, AKeyboardPulledOutDoesNotSpinAndIsFoundAgain) {
    ASSERT_TRUE(keyboard.plugIn());
    startThread();
    ASSERT_TRUE(opened());
    const int64_t pulledAt = station.clock().monotonicMs();
    keyboard.unplug();
    ASSERT_TRUE(waitFor([&] { return station.clock().monotonicMs() >= pulledAt + 5000; }))
        << log.systemLines().size() << " lines";
    int errors = 0;
    for (const auto& line : log.systemLines())
        errors += line.level == kLogError;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.hasSystem(
        kLogError, "error reading " + keyboard.devicePath() + ", error 19 -No such device"));

    ASSERT_TRUE(keyboard.plugIn());
    ASSERT_TRUE(opened(2));
    shell.clear();
    ASSERT_TRUE(keyboard.pressKey("SysRq"));
    ASSERT_TRUE(waitFor([&] { return systemCount("launched screenshot") == 1; }));
    EXPECT_EQ(shell.commands(), (std::vector<std::string>{kScreenshot}));
}

}  // namespace
