// Saving the network settings: what reaches /etc/network/interfaces, and what a failure or a
// power cut leaves there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/Works.h"
#include "platform/Files.h"
#include "support/TestStation.h"
#include "ui/Network.h"

namespace {

constexpr const char* kFile = "/etc/network/interfaces";
constexpr const char* kRemountRoot = "mount -o remount defaults,rw /";
constexpr const char* kRestart = "sudo ifdown --exclude=lo -a && sudo ifup --exclude=lo -a";

void fillOctets(AddrOctets& v, std::array<int, 4> values) {
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<uint8_t>(values[i]);
}

// Every test starts from the globals as a fresh process has them.
class SaveLanParamTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        for (AddrText* t : {&IP, &NetMask, &Gateway, &DNS})
            t->clear();
        for (AddrOctets* v : {&IP_v, &NetMask_v, &Gateway_v, &DNS_v})
            fillOctets(*v, {0, 0, 0, 0});
        Gateway_none = 0;
        DNS_none = 0;
    }
    // The file as the unit has it, read at start-up as the unit reads it.
    void startWith(const std::string& content) {
        station.writeFile(kFile, content);
        ASSERT_EQ(ReadLanParam(works), 0);
        log.clear();
    }
    std::string saved() const { return station.readFile(kFile); }

    TestStation station;
    Works& works = station.works();
    CapturedLog& log = station.log();
    ScriptedShell& shell = station.shell();
};

TEST_F(SaveLanParamTest, LinesOfTheFileAfterEditingAndSaving) {
    const struct {
        const char* name;
        const char* before;
        const char* after;  // with the last octet of every address set to 77
    } cases[] = {
        {"every address line replaced, the rest copied",
         "# static\nauto eth0\niface eth0 inet static\naddress 192.168.1.50\n"
         "netmask 255.255.255.0\ngateway 192.168.1.1\nnameserver 8.8.8.8\n",
         "# static\nauto eth0\niface eth0 inet static\naddress 192.168.1.77\n"
         "netmask 255.255.255.77\ngateway 192.168.1.77\nnameserver 8.8.8.77\n"},
        {"no gateway line: still none after saving",
         "iface eth0 inet static\naddress 10.0.0.2\nnetmask 255.0.0.0\n",
         "iface eth0 inet static\naddress 10.0.0.77\nnetmask 255.0.0.77\n"},
        {"an indented address line is read but copied unchanged",
         "iface eth0 inet static\n    address 192.168.7.20\nnetmask 255.255.0.0\n",
         "iface eth0 inet static\n    address 192.168.7.20\nnetmask 255.255.0.77\n"},
        {"a keyword without an address is a file without it: written empty",
         "address 10.0.0.2\ngateway\nnameserver\n", "address 10.0.0.77\ngateway \nnameserver \n"},
        {"only the keyword itself, not a longer word that begins with it",
         "address 10.0.0.2\naddresses 10.9.9.9\ngateways 1.1.1.1\n",
         "address 10.0.0.77\naddresses 10.9.9.9\ngateways 1.1.1.1\n"},
        {"a line's own end and a last line without one become plain lines",
         "address 10.0.0.2\r\nnetmask 255.0.0.0", "address 10.0.0.77\nnetmask 255.0.0.77\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        startWith(c.before);
        for (AddrOctets* v : {&IP_v, &NetMask_v, &Gateway_v, &DNS_v})
            (*v)[3] = 77;
        shell.clear();
        EXPECT_EQ(SaveLanParam(works), 0);
        EXPECT_EQ(saved(), c.after);
        EXPECT_EQ(shell.commands(), (std::vector<std::string>{kRemountRoot, kRestart}));
    }
}

TEST_F(SaveLanParamTest, SaysTheNewAddressLineAndReturnsTheRestartStatus) {
    startWith("address 192.168.1.50\nnetmask 255.255.255.0\n");
    IP_v[3] = 51;
    shell.answer(kRestart, {4, 0, ""});
    EXPECT_EQ(SaveLanParam(works), 4);
    EXPECT_EQ(log.progressTexts(),
              (std::vector<std::string>{"--->new ip: address 192.168.1.51\n \n"}));
}

TEST_F(SaveLanParamTest, AFailedSaveWritesNothingAndRestartsNothing) {
    const std::string before = "address 192.168.1.50\nnetmask 255.255.255.0\n";
    const struct {
        const char* name;
        bool remountFails;
        bool noFile;
        bool cannotReplace;
        std::vector<std::string> commands;
        const char* line;
    } cases[] = {
        {"root not writable", true, false, false, {kRemountRoot}, "can't mount rw / 30\n"},
        {"no file",
         false,
         true,
         false,
         {kRemountRoot},
         "Error opening network connection configuration file. CODE: 2\n"},
        {"new file cannot be made",
         false,
         false,
         true,
         {kRemountRoot},
         "can't write /etc/network/interfaces\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStation bench;
        bench.writeFile(kFile, before);
        ASSERT_EQ(ReadLanParam(bench.works()), 0);
        IP_v[3] = 99;
        bench.log().clear();
        if (c.remountFails) bench.shell().answer(kRemountRoot, {32, 30, ""});
        if (c.noFile) std::filesystem::remove(bench.file(kFile));
        // A folder where the new file would go: it cannot be created.
        if (c.cannotReplace) std::filesystem::create_directory(bench.file(kFile) + ".new");
        EXPECT_EQ(SaveLanParam(bench.works()), -1);
        EXPECT_EQ(bench.shell().commands(), c.commands);
        EXPECT_TRUE(bench.log().hasProgress(c.line)) << c.line;
        if (c.noFile) {
            EXPECT_FALSE(std::filesystem::exists(bench.file(kFile)));
        } else {
            EXPECT_EQ(bench.readFile(kFile), before);
        }
    }
}

// A power cut after the new file is written but before it replaces the old one: the process
// dies at that very moment, and the unit still has its whole previous file.
TEST_F(SaveLanParamTest, SaveCutOffBeforeTheRenameLeavesThePreviousFileWhole) {
    const std::string before =
        "auto eth0\niface eth0 inet static\naddress 192.168.1.50\nnetmask 255.255.255.0\n"
        "gateway 192.168.1.1\n";
    startWith(before);
    IP_v[3] = 60;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SaveLanParam(works, [] { ::raise(SIGKILL); });
        ::_exit(3);  // the save ran to its end: the cut never came
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(saved(), before);
    // What was on its way: the whole new file, beside the old one.
    std::string pending;
    ASSERT_TRUE(ReadWholeFile(DurableTemporaryName(station.file(kFile)), pending));
    EXPECT_NE(pending.find("address 192.168.1.60\n"), std::string::npos);
    // The next save goes through and replaces it.
    EXPECT_EQ(SaveLanParam(works), 0);
    EXPECT_NE(saved().find("address 192.168.1.60\n"), std::string::npos);
}

}  // namespace
