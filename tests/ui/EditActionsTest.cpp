// The maintenance actions, the network addresses and the remote-mode choice of the editor.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>

#include "KeysFixture.h"
#include "bands/Bands.h"
#include "core/SetupRecord.h"
#include "tuner/TuneMemory.h"
#include "ui/Edit.h"
#include "ui/Network.h"
#include "ui/PanelState.h"

namespace {

using EditActions = KeysFixture;

// ModifyIP changes the octet in place and returns the new cursor, so a caller has to store the
// result.
TEST(ModifyIP, OctetsAreBytesAndTheCursorWraps) {
    struct Case {
        int operation;
        int cursor;
        uint8_t octet;  // under the cursor
        int expectCursor;
        uint8_t expectOctet;  // at the starting cursor
    };
    // Plus on 255 gives 0 and minus on 0 gives 255, with no carry into the octet beside it. The
    // cursor goes from 0 left to 3 and from 3 right to 0.
    const Case cases[] = {
        {kEditPlus, 2, 255, 2, 0}, {kEditMinus, 2, 0, 2, 255}, {kEditPlus, 0, 9, 0, 10},
        {kEditLeft, 0, 7, 3, 7},   {kEditRight, 3, 7, 0, 7},   {kEditRight, 1, 7, 2, 7},
    };
    for (const Case& c : cases) {
        AddrOctets octets{};
        // A filler that no case expects, so a change to any octet away from the cursor is seen
        // below.
        for (auto& o : octets)
            o = 100;
        octets[c.cursor] = c.octet;
        EXPECT_EQ(ModifyIP(c.operation, c.cursor, octets), c.expectCursor);
        EXPECT_EQ(octets[c.cursor], c.expectOctet);
        for (int i = 0; i < 4; ++i)
            if (i != c.cursor) {
                EXPECT_EQ(octets[i], 100);
            }
    }
}

// The network settings are process-wide: a test that edits them puts them back.
class NetworkSettingsKept {
  public:
    // Copies the octets and cursors of all four addresses. The object must exist before the test
    // reads or edits any of them.
    NetworkSettingsKept() {
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 4; ++a)
                octets_[a][i] = (*addresses()[a])[i];
        for (int a = 0; a < 4; ++a)
            cursors_[a] = *cursors()[a];
    }
    // Runs also when an ASSERT leaves the test early, so later tests do not meet the edited
    // addresses.
    ~NetworkSettingsKept() {
        for (int i = 0; i < 4; ++i)
            for (int a = 0; a < 4; ++a)
                (*addresses()[a])[i] = octets_[a][i];
        for (int a = 0; a < 4; ++a)
            *cursors()[a] = cursors_[a];
        // The text forms are emptied, not put back: they were never copied.
        for (AddrText* text : {&IP, &NetMask, &Gateway, &DNS})
            text->clear();
    }

  private:
    // Same order as cursors() below: index a must mean the same address in both, and in the saved
    // arrays.
    static std::array<AddrOctets*, 4> addresses() {
        return {&IP_v, &NetMask_v, &Gateway_v, &DNS_v};
    }
    static std::array<std::atomic<int32_t>*, 4> cursors() {
        return {&CntIP, &CntNetMask, &CntGateway, &CntDNS};
    }
    // Indexed by address first, then by octet.
    uint8_t octets_[4][4] = {};
    int32_t cursors_[4] = {};
};

TEST_F(EditActions, TheAddressEntriesEditTheirOwnOctetsAndEnterSavesTheFile) {
    // Declared ahead of ReadLanParam, which fills the process-wide octets from the file.
    const NetworkSettingsKept kept;
    station.writeFile("/etc/network/interfaces",
                      "iface eth0 inet static\naddress 192.168.1.10\nnetmask 255.255.255.0\n"
                      "gateway 192.168.1.255\n");
    ASSERT_EQ(ReadLanParam(works()), 0);
    // The cursor starts on the last octet, 255, where one plus wraps it to 0.
    CntGateway = 3;
    works().menuIdx = 11;
    ModifyParameter(works(), kEditPlus);
    EXPECT_EQ(Gateway_v[3], 0);
    ModifyParameter(works(), kEditLeft);
    EXPECT_EQ(CntGateway, 2);
    // The cursor is now on the third octet, so 1 becomes 0 and the gateway reads 192.168.0.0.
    ModifyParameter(works(), kEditMinus);
    EXPECT_EQ(Gateway_v[2], 0);
    // The address has its own octets: editing the gateway leaves its 10 alone.
    EXPECT_EQ(IP_v[3], 10);
    ModifyParameter(works(), kEditEnter);
    // Enter writes the edited octets to the file; the earlier keys changed only memory as far as
    // this test looks.
    EXPECT_NE(station.readFile("/etc/network/interfaces").find("gateway 192.168.0.0\n"),
              std::string::npos);
}

TEST_F(EditActions, OffHwSendsTheBoardCommandOnEveryKey) {
    works().menuIdx = 27;
    for (int operation : {kEditEnter, kEditMinus, kEditPlus, kEditLeft, kEditRight}) {
        // Reset before each key, so every operation has to write 0x85 itself and cannot pass on
        // the value of the one before. This entry needs no arming.
        works().boardCmd = 0xFF;
        EXPECT_EQ(ModifyParameter(works(), operation), 0);
        EXPECT_EQ(works().boardCmd, 0x85) << operation;
    }
}

// A station with files in three banks and a saved setup, standing on menu entry 25. The tests
// differ only in whether the entry is armed when Enter comes.
class FactoryDefault : public EditActions {
  protected:
    void SetUp() override {
        EditActions::SetUp();
        // The first, a middle and the last of the 20 banks.
        for (int bank : {0, 5, 19}) {
            station.writeFile(AntennaFileName(bank), "x\n");
            station.writeFile(AtuFileName(bank, 2), "x\n");
        }
        // Lower than bank 19, so a removal that stopped at MAXbank would leave that bank's files
        // behind. It also differs from the restored 20.
        works().MAXbank = 7;
        writeSetup(works());
        // Kept as text, so that the unarmed case can compare the whole file.
        setup = station.readFile("/opt/set/setup.txt");
        // Saving the setup may run shell commands and queue others. Both records are emptied here,
        // so that the tests see only what their own keys cause.
        station.shell().clear();
        queued();
        works().menuIdx = 25;
    }
    bool exists(const std::string& path) { return std::filesystem::exists(station.file(path)); }
    std::string setup;
};

TEST_F(FactoryDefault, EnterWhileNotArmedDoesNothing) {
    works().factoryArm = 0;
    // The return value is 0 here too, so it does not tell whether anything was done; the files,
    // setup, shell and queue do.
    EXPECT_EQ(ModifyParameter(works(), kEditEnter), 0);
    for (int bank : {0, 5, 19}) {
        EXPECT_TRUE(exists(AntennaFileName(bank)));
        EXPECT_TRUE(exists(AtuFileName(bank, 2)));
    }
    EXPECT_EQ(works().MAXbank, 7);
    EXPECT_EQ(station.readFile("/opt/set/setup.txt"), setup);
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_TRUE(queued().empty());
}

TEST_F(FactoryDefault, EnterWhileArmedRemovesEveryBankAndRestoresTheSettings) {
    // A value key arms the entry; nothing is removed until Enter.
    ModifyParameter(works(), kEditPlus);
    ASSERT_EQ(works().factoryArm, 1);
    // Moved off 0, so that the return to antenna 0 below is a visible change.
    works().antenna = 2;
    ModifyParameter(works(), kEditEnter);
    for (int bank : {0, 5, 19}) {
        EXPECT_FALSE(exists(AntennaFileName(bank))) << bank;
        EXPECT_FALSE(exists(AtuFileName(bank, 2))) << bank;
    }
    // One Enter uses up the arming, so a second one would find the entry unarmed.
    EXPECT_EQ(works().factoryArm, 0);
    EXPECT_EQ(works().MAXbank, 20);
    EXPECT_NE(station.readFile("/opt/set/setup.txt").find("MAXbank: 20\n"), std::string::npos);
    // The amplifier is told the restored settings.
    const std::vector<int32_t> sent = queued();
    // As a set, since neither order nor repeats matter here, and further commands are allowed.
    const std::set<int32_t> commands(sent.begin(), sent.end());
    for (int32_t c :
         {kCmdAntenna, kCmdAttenuator, kCmdFreqSensor, kCmdProtectionParams, kCmdGenericModeParams})
        EXPECT_TRUE(commands.count(c)) << c;
    EXPECT_EQ(works().antenna, 0);
    EXPECT_EQ(works().bandRow, -1);
}

// FW UPDATE, UI UPDATE and REMOTE SERVICE: the value keys arm, ENTER acts only when armed.
TEST_F(EditActions, ArmedUpdatesAndServiceActOnEnterOnly) {
    // Each entry has its own arming bit in updateFlags, and its action is either a shell command
    // or a queued command, never both.
    struct Case {
        int index;
        uint8_t bit;
        const char* line;
        const char* command;    // run through the shell, or nullptr
        int32_t queuedCommand;  // or -1
    };
    const Case cases[] = {
        {28, kUpdateFlagFwArm, "Start AGGFW\n", nullptr, kCmdMicroReset},
        {29, kUpdateFlagUiArm, "Start AGG UI...\n", "/opt/ZibYop/getpack.sh", -1},
        {30, kUpdateFlagRemoteService, "Start REMOTE SRV\n", "/opt/sshshell", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        works().menuIdx = c.index;
        works().updateFlags = 0;
        station.log().clear();
        station.shell().clear();
        // Enter with no bit set must leave no trace in the log, the shell or the queue.
        ModifyParameter(works(), kEditEnter);
        EXPECT_FALSE(station.log().hasProgress(c.line));
        EXPECT_TRUE(station.shell().commands().empty());
        EXPECT_TRUE(queued().empty());

        // The flags equal exactly this entry's bit, so arming one entry does not arm another.
        ModifyParameter(works(), kEditLeft);
        EXPECT_EQ(works().updateFlags, c.bit);
        ModifyParameter(works(), kEditEnter);
        EXPECT_TRUE(station.log().hasProgress(c.line));
        const std::vector<std::string> run = station.shell().commands();
        if (c.command != nullptr) {
            EXPECT_EQ(run, std::vector<std::string>{c.command});
        } else {
            EXPECT_TRUE(run.empty());
        }
        // Compared as whole lists: the command must be queued once, with nothing beside it.
        EXPECT_EQ(queued(), c.queuedCommand >= 0 ? std::vector<int32_t>{c.queuedCommand}
                                                 : std::vector<int32_t>{});
        // After the action a value key brings the flags to 0 and does not arm the entry again.
        ModifyParameter(works(), kEditPlus);
        EXPECT_EQ(works().updateFlags, 0);
    }
}

// What scriptedCheck answers. The function captures nothing, so each case passes its result
// through this variable, which has to be set before the key is handled.
int equipmentCheck = 0;
int scriptedCheck(Works&) {
    return equipmentCheck;
}

// Remote operation is chosen only with all its equipment; each missing piece raises its fault.
TEST_F(EditActions, TheRemoteModeChoiceRaisesAFaultForEachMissingPiece) {
    struct Case {
        int check;
        int audioDevices;
        char serialLink;
        std::set<int> faults;
    };
    // The sixth case lacks all three pieces and must raise all three faults, so the checks cannot
    // stop at the first one missing. The last lacks nothing and raises none.
    const Case cases[] = {
        {kRemoteNoReceiver, 1, '1', {kFaultRemoteUsb}},
        {kRemoteNoCat, 1, '1', {kFaultRemoteCat}},
        {kRemoteNoAudio, 1, '1', {kFaultAudioRead}},
        {kRemoteAllFound, 0, '1', {kFaultAudioMissing}},
        {kRemoteAllFound, 2, '0', {kFaultZibModeOff}},
        {kRemoteNoCat, 0, '0', {kFaultRemoteCat, kFaultAudioMissing, kFaultZibModeOff}},
        {kRemoteAllFound, 2, '1', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "check " << c.check << " audio " << c.audioDevices
                                        << " serial " << c.serialLink);
        TestStation fresh;  // its shell answers the device list of this case only
        Works& w = fresh.works();
        initSetup(w);
        InitFaultTable(w);
        w.faultMute = 0;
        // Stands in for the real search for equipment, so the result depends on the case and not
        // on the machine running the test.
        w.panelCalls.Find_Remote_Settings = scriptedCheck;
        w.menuIdx = 8;
        equipmentCheck = c.check;
        std::string lines;
        // Two devices give two lines, numbered 004 and 005; the codecs are counted from such
        // lines.
        for (int i = 0; i < c.audioDevices; ++i)
            lines += "Bus 001 Device 00" + std::to_string(i + 4) + ": ID 0d8c:0014 C-Media\n";
        // With no device the status is 1, as grep returns when no line matches.
        fresh.shell().answer("lsusb | grep 0d8c", {c.audioDevices > 0 ? 0 : 1, 0, lines});
        w.setup->set(setup_pos::SerialLink, c.serialLink);
        // With EnableFFT at '1' the choice would go to remote without the equipment check, and no
        // case could fail.
        w.setup->set(setup_pos::EnableFFT, '0');

        EXPECT_EQ(ModifyParameter(w, kEditPlus), 0);
        std::set<int> raised;
        // Every code is looked at, so a fault that the case does not expect fails the test as
        // well.
        for (int code = 0; code < kFaultCodes; ++code)
            if (ExistError(w, code)) raised.insert(code);
        EXPECT_EQ(raised, c.faults);
        const bool go = c.faults.empty();
        EXPECT_EQ(w.remoteMode, go ? 1 : 0);
        // A refused choice leaves the station local with remoteFault set, though the key itself
        // still returned 0.
        EXPECT_EQ(w.remoteFault, go ? 0 : 1);
        // The serial flag is a character and is added as such: two codecs, a check result of 0 and
        // '1' would read "j=2 i=0 enaser=1".
        const std::string said = "j=" + std::to_string(c.audioDevices) +
                                 " i=" + std::to_string(c.check) + " enaser=" + c.serialLink + "\n";
        EXPECT_TRUE(fresh.log().hasProgress(said));
        EXPECT_TRUE(fresh.log().hasProgress(go ? "Remote GO!\n" : "Remote ERROR!\n"));
    }
}

TEST_F(EditActions, WithoutTheEquipmentCheckTheReceiverCountsAsMissing) {
    works().menuIdx = 8;
    works().setup->set(setup_pos::SerialLink, '1');
    works().setup->set(setup_pos::EnableFFT, '0');
    // One codec is listed and the serial link is on, so the absent check is the only thing left to
    // refuse remote mode.
    station.shell().answer("lsusb | grep 0d8c", {0, 0, "Bus 001 Device 004: ID 0d8c:0014\n"});
    ModifyParameter(works(), kEditMinus);
    EXPECT_EQ(works().remoteMode, 0);
    EXPECT_EQ(ExistError(works(), kFaultRemoteUsb), 1);
}

TEST_F(EditActions, RemoteModeGoesLocalAtOnceAndRemoteWhenItsComponentsRun) {
    works().menuIdx = 8;
    works().remoteMode = 1;
    ModifyParameter(works(), kEditRight);
    EXPECT_EQ(works().remoteMode, 0);
    // The flag counts as the components running, which is enough to go remote without looking for
    // the equipment.
    works().setup->set(setup_pos::EnableFFT, '1');
    ModifyParameter(works(), kEditRight);
    EXPECT_EQ(works().remoteMode, 1);
    EXPECT_TRUE(station.shell().commands().empty());  // no equipment check
}

TEST_F(EditActions, EnterStartsOrStopsRemoteOperation) {
    namespace p = setup_pos;
    // The receiver's stream is not started here: with no receiver it would end at once and
    // clear its flag again; the case sees what the menu does with the flags.
    works().entries.ZIBRead = nullptr;
    works().menuIdx = 8;
    works().remoteMode = 1;
    // All five flags start at '0', so the '1's seen after Enter were set by it.
    works().setup->set(p::WebSocket, '0');
    for (int flag : {p::EnableWrite, p::EnableRead, p::EnableCAT, p::EnableFFT})
        works().setup->set(flag, '0');
    // Enter does not choose the mode, it acts on the one chosen: remoteMode 1 starts and 0 stops.
    ModifyParameter(works(), kEditEnter);
    EXPECT_TRUE(works().setup->is(p::WebSocket, '1'));
    EXPECT_TRUE(works().setup->is(p::EnableFFT, '1'));
    EXPECT_EQ(works().boardCmd, 0x95);

    // Set directly, since the value keys have their own tests; the flags are still those that the
    // start left.
    works().remoteMode = 0;
    ModifyParameter(works(), kEditEnter);
    EXPECT_TRUE(works().setup->is(p::EnableFFT, '0'));
    EXPECT_EQ(works().boardCmd, 0xA5);
}

TEST_F(EditActions, TheAudioCodecsAreCountedFromTheDeviceList) {
    struct Case {
        ScriptedShell::Answer answer;
        int count;
        const char* said;
    };
    // Two matching lines count as 2, and the last one is logged with its own line end and one
    // more. A status of 1 is simply no device, with nothing expected in the log. A status of -1
    // gives 0 even when a device line came with it, so a failed command never counts as equipment
    // found.
    const Case cases[] = {
        {{0, 0, "Bus 1: ID 0d8c:0014\nBus 2: ID 0d8c:0012\n"},
         2,
         "----------------- Bus 2: ID 0d8c:0012\n\n"},
        {{1, 0, ""}, 0, nullptr},
        {{-1, 12, ""}, 0, "Error opening pipe.\n"},
        {{-1, 10, "Bus 1: ID 0d8c:0014\n"}, 0, " Error!\n"},
    };
    for (const Case& c : cases) {
        // A new station for each case, so that neither the scripted answer nor the log of the one
        // before is left over.
        TestStation fresh;
        fresh.shell().answer("lsusb | grep 0d8c", c.answer);
        EXPECT_EQ(Get_AudioZIB(fresh.works()), c.count);
        if (c.said != nullptr) {
            EXPECT_TRUE(fresh.log().hasProgress(c.said)) << c.said;
        }
    }
}

}  // namespace
