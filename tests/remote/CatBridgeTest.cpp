/*
 * Tests the bridge to the CAT serial port, from finding the port to carrying messages both ways.
 * VerifyCAT searches pseudo-terminals attached at station paths, answered by a ProbeAnswerer with
 * a fixed text or by a CatBridgeDevice. BridgeBench goes further and runs the Cat thread,
 * collecting in sentMessages what the bridge hands to the link. The last tests cover the search
 * that joins receiver, CAT port and sound device in one result. Where a test has a device, it is
 * opened and attached before the search or the bridge starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "links/Cat.h"
#include "remote/Frames.h"
#include "remote/Messages.h"
#include "sim/SimPty.h"
#include "sim/trx/CatBridgeDevice.h"
#include "support/TestStation.h"

namespace {

// A device at a station path that answers the probe with a fixed text, or not at all.
class ProbeAnswerer : public SimPeer {
  public:
    explicit ProbeAnswerer(std::string answer) : SimPeer("sim-probe"), answer_(std::move(answer)) {}
    // Stopped here and not left to the base class, because run() uses answer_ and probes_, which
    // are already gone when the base destructor runs.
    ~ProbeAnswerer() override { stop(); }
    int probes() const { return probes_.load(); }

  private:
    // Each read that brings bytes counts as one probe, whatever they are. The read gives up after
    // a while so that running() is looked at again and stop() can take effect.
    void run() override {
        while (running()) {
            uint8_t chunk[16];
            const size_t n = pty_.read(chunk, sizeof chunk, 200);
            if (n == 0) continue;
            probes_.fetch_add(1);
            if (!answer_.empty()) pty_.write(answer_);
        }
    }
    std::string answer_;
    // Counted on the device's thread and read by the test, hence atomic.
    std::atomic<int> probes_{0};
};

// Both devices would give a good answer, so only the probe counts show the order: RIDIROD1 is
// asked first and, as it answers, RIDIROD0 is never asked.
TEST(CatBridge, LastMatchingDeviceIsProbedFirst) {
    TestStation station(TestStation::Time::kSystem);
    ProbeAnswerer zero("DT001;"), one("DT001;");
    ASSERT_TRUE(zero.open() && zero.start() && one.open() && one.start());
    station.attachPeer(zero.devicePath(), "/dev/RIDIROD0");
    station.attachPeer(one.devicePath(), "/dev/RIDIROD1");
    ASSERT_EQ(VerifyCAT(station.works()), 0);
    EXPECT_GT(station.works().catFD, 0);
    EXPECT_EQ(one.probes(), 1);
    EXPECT_EQ(zero.probes(), 0);
    EXPECT_TRUE(station.log().hasProgress(
        "CAT serial found:  /dev/RIDIROD1---------------------------------------------\n"));
    ReleaseCatPort(station.works());
    // 0, not -1, is the value of catFD when no port is held.
    EXPECT_EQ(station.works().catFD, 0);
}

// An answer has to begin with DT001. The closing ';' may be missing, but the same text after
// another character, as in "XDT001;", is refused.
TEST(CatBridge, ProbeAnswers) {
    struct Case {
        const char* answer;
        bool accepted;
    } cases[] = {
        {"DT001;", true}, {"DT001", true}, {"DT002;", false}, {"", false}, {"XDT001;", false}};
    for (const Case& c : cases) {
        TestStation station(TestStation::Time::kSystem);
        station.works().setup->setText(setup_pos::CatPort, 13, "/dev/ttyUSB0");
        ProbeAnswerer device(c.answer);
        ASSERT_TRUE(device.open() && device.start());
        station.attachPeer(device.devicePath(), "/dev/RIDIROD0");
        EXPECT_EQ(VerifyCAT(station.works()), c.accepted ? 0 : -1) << c.answer;
        if (!c.accepted) {
            // The two lines name different ports: the first the path that was probed, the second
            // the port entered in the setup.
            EXPECT_TRUE(
                station.log().hasSystem(kLogInfo, "Cannot connect ZIB using /dev/RIDIROD0"));
            EXPECT_TRUE(station.log().hasSystem(kLogError, "Unable to open device /dev/ttyUSB0"));
        }
        ReleaseCatPort(station.works());
    }
}

TEST(CatBridge, NoDeviceAtAll) {
    TestStation station;
    EXPECT_EQ(VerifyCAT(station.works()), -1);
    EXPECT_TRUE(station.log().hasProgress("No CAT serial port found"));
}

// Messages the bridge hands to the link, kept for the test (the bridge's thread adds, the
// test reads).
std::mutex sentMutex;
// Shared by every bench in the process, so BridgeBench empties it before its thread starts; a
// message from an earlier test would otherwise be counted.
std::vector<std::string> sentMessages;
void keepCatMessage(Works&, const uint8_t* body, int length) {
    std::lock_guard lock(sentMutex);
    sentMessages.emplace_back(body, body + length);
}
// Returns a copy made under the lock, so a test can look through it while the bridge goes on
// adding.
std::vector<std::string> sent() {
    std::lock_guard lock(sentMutex);
    return sentMessages;
}

// The bridge thread on a station whose CAT device the test types into.
class BridgeBench {
  public:
    // The order matters: the device is attached, the link call replaced and EnableCAT set before
    // the thread starts, so its first search finds the port and its first message reaches
    // keepCatMessage.
    BridgeBench() : station(TestStation::Time::kSystem), device(CatBridgeDevice::Role::kOperator) {
        {
            std::lock_guard lock(sentMutex);
            sentMessages.clear();
        }
        device.open();
        device.start();
        station.attachPeer(device.devicePath(), "/dev/RIDIROD0");
        Works& works = station.works();
        works.linkCalls.sendWebSockCatFrame = keepCatMessage;
        works.setup->set(setup_pos::EnableCAT, '1');
        station.threads().start([&works] { Cat(works); });
    }
    ~BridgeBench() { station.works().setup->set(setup_pos::EnableCAT, '0'); }
    TestStation station;
    CatBridgeDevice device;
};

TEST(CatBridge, CompleteMessagesGoToThePeerAndLongOnesAreDiscarded) {
    BridgeBench bench;
    Works& works = bench.station.works();
    // Nothing is typed before status_cat is 1, so that the text cannot be mixed up with the answer
    // to the probe.
    ASSERT_TRUE(waitFor([&] { return works.catBridge.status_cat == 1; }));
    bench.device.type("FA;");
    ASSERT_TRUE(waitFor([&] { return sent().size() == 1; }));
    EXPECT_EQ(sent()[0], "FA;");  // the probe's own ";" did not become a message
    // The 200 characters hold no ';' and are too long for a message. The next one must arrive as
    // "MD;" alone, without any of them in front.
    bench.device.type(std::string(200, 'x') + "MD;");
    ASSERT_TRUE(waitFor([&] { return sent().size() == 2; }));
    EXPECT_EQ(sent()[1], "MD;");
}

TEST(CatBridge, StopRaisesTheCatFaultAndLetsThePortGo) {
    BridgeBench bench;
    Works& works = bench.station.works();
    ASSERT_TRUE(waitFor([&] { return works.catBridge.status_cat == 1; }));
    works.setup->set(setup_pos::EnableCAT, '0');
    // Even an end that was asked for raises the fault here, unlike the audio threads, which end on
    // their switch without one.
    ASSERT_TRUE(waitFor([&] { return works.catFD == 0 && works.remoteFault == 1; }));
    EXPECT_EQ(works.catBridge.status_cat, 0);
    EXPECT_FALSE(works.catBridge.port.isOpen());
    EXPECT_EQ(WriteCatPort(works, reinterpret_cast<const uint8_t*>("FA;"), 3), kCatPortClosed);
}

TEST(CatBridge, FailedWriteOfAPeersMessageEndsTheBridgeAndTheConnection) {
    TestStation station;
    Works& works = station.works();
    works.setup->set(setup_pos::EnableCAT, '1');
    // A port that is held but refuses writes: its far end is gone for good.
    auto pty = std::make_unique<SimPty>();
    ASSERT_TRUE(pty->open());
    ASSERT_TRUE(works.catBridge.port.open(pty->devicePath()));
    works.catFD = works.catBridge.port.fd();
    // Together with the open port and catFD this imitates a running bridge. No Cat thread is
    // started, so what is cleared below is cleared by the handling of the message.
    works.catBridge.status_cat = 1;
    // The far end goes while the station's own descriptor stays open, so the port still looks
    // usable and only the write fails.
    pty.reset();
    // Seven bytes: two of frame header, the two letters "CA" and the three of "FA;".
    uint8_t frame[7];
    BuildShortBinary(frame, "CA", reinterpret_cast<const uint8_t*>("FA;"), 3);
    BufferSource source(frame, sizeof frame);
    StreamReader reader(source, nullptr);
    FrameReceiver receiver(kBaseReceiveBuffer);
    Frame parsed;
    ASSERT_EQ(receiver.receive(works, reader, Side::kServer, parsed), Received::kFrame);
    ChunkAreas areas;
    // kDrop reports to the caller that the connection is to end; the switch and the port have been
    // dealt with by then.
    EXPECT_EQ(HandleServerMessage(works, parsed, areas), Handled::kDrop);
    EXPECT_EQ(works.setup->at(setup_pos::EnableCAT), '0');
    EXPECT_EQ(works.catFD, 0);
}

// The result names what is lacking: 1 the receiver or the USB list, 2 the CAT port, 3 the sound
// device, 0 nothing. Each failing case takes away one thing only, so the number shows which check
// gave it.
TEST(CatBridge, RemoteSettingsCheck) {
    struct Case {
        const char* what;
        bool usb;
        UsbList outcome;
        bool receiver;
        bool catDevice;
        const char* soundCount;
        int result;
    } cases[] = {
        {"all there", true, UsbList::kListed, true, true, "1\n", 0},
        {"no USB access", false, UsbList::kListed, true, true, "1\n", 1},
        {"list unreadable", true, UsbList::kNoList, true, true, "1\n", 1},
        {"descriptor unreadable", true, UsbList::kNoDescriptor, true, true, "1\n", 1},
        {"no receiver", true, UsbList::kListed, false, true, "1\n", 1},
        {"no CAT port", true, UsbList::kListed, true, false, "1\n", 2},
        {"no sound device", true, UsbList::kListed, true, true, "0\n", 3},
    };
    for (const Case& c : cases) {
        TestStation station(TestStation::Time::kSystem);
        Works& works = station.works();
        // Every list has an unrelated device and one with the right vendor but a product number
        // one too high. In the "no receiver" case a match on the vendor alone would therefore be
        // caught.
        std::vector<UsbDeviceId> devices = {{0x1234, 0x0001}};
        if (c.receiver) devices.push_back({works.zibUsbVendor, works.zibUsbProduct});
        devices.push_back({works.zibUsbVendor, static_cast<uint16_t>(works.zibUsbProduct + 1)});
        // Moving the bus out leaves sys.usb null, and that is the "no USB access" case; the other
        // cases put a listed bus in its place.
        std::unique_ptr<UsbBus> saved = std::move(works.sys.usb);
        if (c.usb) works.sys.usb = std::make_unique<ListedUsbBus>(devices, c.outcome);
        CatBridgeDevice device(CatBridgeDevice::Role::kTransceiver);
        if (c.catDevice) {
            ASSERT_TRUE(device.open() && device.start());
            station.attachPeer(device.devicePath(), "/dev/RIDIROD0");
        }
        station.shell().answer("lsusb|grep 0d8c:01af |wc -l", {0, 0, c.soundCount});
        EXPECT_EQ(Find_Remote_Settings(works), c.result) << c.what;
        // The probe let the port go again for the bridge.
        EXPECT_EQ(works.catFD, 0) << c.what;
        works.sys.usb = std::move(saved);
    }
}

// A count of 0 has two sources, an output of "0" and a command that could not be run. Only the
// second logs the pipe error.
TEST(CatBridge, SoundDeviceCount) {
    struct Case {
        ShellResult result;
        const char* output;
        int count;
    } cases[] = {{{0, 0}, "2\n", 2}, {{0, 0}, "0\n", 0}, {{-1, 24}, "", 0}};
    for (const Case& c : cases) {
        TestStation station;
        station.shell().answer("lsusb|grep 0d8c:01af |wc -l",
                               {c.result.status, c.result.error, c.output});
        EXPECT_EQ(VerifyAudioZIB(station.works()), c.count);
        // Comparing the two truth values checks both directions: the line is there after a failure
        // and absent otherwise.
        EXPECT_EQ(station.log().hasProgress("Error opening pipe.\n"), c.result.status < 0);
    }
}

}  // namespace
