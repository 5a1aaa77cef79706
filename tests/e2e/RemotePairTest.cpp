/*
 * Joins a server unit and a client unit over loopback inside one process, each with its own
 * station, CAT device and threads. Frequency, spectrum and status records go from the server to
 * the client, while CAT text crosses in both directions. Each test builds the server first, and
 * the constructors already start the link and CAT threads, so the tests wait for conditions with a
 * time limit and do not count on a fixed order. The other two tests cover a refused login and a
 * connection that breaks inside a frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "core/SetupRecord.h"
#include "links/Cat.h"
#include "links/TrxBench.h"
#include "remote/Link.h"
#include "remote/LoopbackPeer.h"
#include "sim/trx/CatBridgeDevice.h"
#include "ui/StatusRecord.h"

namespace {

// Both ends must hold the same phrase; the refusal test gives its client one that differs in the
// last letter.
constexpr const char* kPairPhrase = "tandivelurak";

// Mode '1' is the server and '2' the client. The CAT port is the same text on both units, since
// each has a file tree of its own.
void linkSettings(Works& works, char mode, int port, const char* phrase) {
    works.setup->set(setup_pos::WebSocket, mode);
    works.TcpPort = static_cast<uint16_t>(port);
    works.serverHost.set("127.0.0.1");
    works.wsPassPhrase.set(phrase);
    works.setup->setText(setup_pos::CatPort, 13, "/dev/ttyUSB0");
}

// The amplifier unit: the real serial link to a simulated transceiver, the CAT bridge to the
// transceiver's CAT port, the server thread, and passes of the refresh's status record.
class ServerUnit {
  public:
    // The CAT device is open and linked into the bench's tree before the Cat thread starts, so the
    // thread finds its port. The serial link is not started here: a test that needs the
    // transceiver's data calls startSerial itself.
    explicit ServerUnit(int port) : catDevice(CatBridgeDevice::Role::kTransceiver) {
        Works& works = bench.works();
        linkSettings(works, '1', port, kPairPhrase);
        bench.trx().setFrequency(14'074'000);
        bench.trx().setStreaming(true);
        bench.trx().setIntervals(20, 50);
        // The same frequency as the transceiver's, on a separate device; the CAT answer is made
        // from this one.
        catDevice.setFrequency(14'074'000);
        catDevice.open();
        catDevice.start();
        std::filesystem::create_symlink(catDevice.devicePath(), bench.root() + "/dev/RIDIROD0");
        bench.threads().start([&works] { Wsocket(works); });
        works.setup->set(setup_pos::EnableCAT, '1');
        bench.threads().start([&works] { Cat(works); });
        // The refresh sends its status record once a pass.
        bench.threads().start([&works] {
            // Ends when the station stops running, which lets the destructor join this thread.
            // Records go out only while a client is connected, about ten a second.
            while (works.running != 0) {
                if (works.wsConnected == 1) {
                    // One byte longer than the record; that last byte is not sent.
                    char record[kStatusRecordLength + 1];
                    CreaBufferDiStato(works, record);
                    works.linkCalls.sendWebSockStatusFrame(works, record, kStatusRecordLength);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    // Members are destroyed in reverse order, the CAT device before the bench. The threads
    // therefore have to end here, while the device that the Cat thread uses still exists.
    ~ServerUnit() {
        bench.threads().stop();
        catDevice.stop();
    }

    TrxBench bench;
    CatBridgeDevice catDevice;
};

// The operator's unit: the client thread and its CAT bridge, whose port a program types into.
class ClientUnit {
  public:
    // Takes the phrase as a parameter so that a test can log in with a wrong one.
    ClientUnit(int port, const char* phrase)
        : station(TestStation::Time::kSystem), catDevice(CatBridgeDevice::Role::kOperator) {
        Works& works = station.works();
        linkSettings(works, '2', port, phrase);
        catDevice.open();
        catDevice.start();
        station.attachPeer(catDevice.devicePath(), "/dev/RIDIROD0");
        station.threads().start([&works] { Wclient(works); });
        works.setup->set(setup_pos::EnableCAT, '1');
        station.threads().start([&works] { Cat(works); });
    }
    // Threads first, then the device, for the same reason as in the server unit.
    ~ClientUnit() {
        station.threads().stop();
        catDevice.stop();
    }
    int statusRecords() { return static_cast<int>(station.works().statusRecords.load()); }
    TestStation station;
    CatBridgeDevice catDevice;
};

}  // namespace

TEST(RemotePair, ClientFollowsTheServersStationAndCatTravelsBothWays) {
    // The port is picked before either unit exists, because both need the same number.
    const int port = FreeLoopbackPort();
    ServerUnit server(port);
    ASSERT_TRUE(server.bench.startSerial());
    ClientUnit client(port, kPairPhrase);
    Works& a = server.bench.works();
    Works& b = client.station.works();

    ASSERT_TRUE(waitFor(
        [&] { return client.station.log().hasSystem(kLogInfo, "Websocket Connected"); }, 20000));
    ASSERT_TRUE(waitFor([&] { return a.wsConnected == 1; }, 10000));
    // The transceiver's frequency, from the server's serial link, in the client's record.
    ASSERT_TRUE(waitFor(
        [&] {
            TrxParams p{};
            getParameters(p, b);
            return p.freqActive == 14'074'000;
        },
        10000));
    // And its spectrum on the client's plot.
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(*b.serMut);
            for (int i = 0; i < kPlotFftValues; ++i)
                if (b.plotData->spectrum[i] > -192.0f) return true;
            return false;
        },
        10000));
    // Every pass's status record arrives.
    const int before = client.statusRecords();
    ASSERT_TRUE(waitFor([&] { return client.statusRecords() >= before + 5; }, 10000));

    // A CAT command typed at the client's port comes out of the server's CAT device, and its
    // answer comes back to the client's port.
    ASSERT_TRUE(
        waitFor([&] { return b.catBridge.status_cat == 1 && a.catBridge.status_cat == 1; }, 10000));
    // Typed only after both bridges report status 1, so that the command finds the whole way open.
    // The comparisons are exact: a doubled or broken command would fail. The answer carries
    // 14,074,000 Hz padded to eleven digits, 00014074000.
    client.catDevice.type("FA;");
    EXPECT_TRUE(waitFor([&] { return server.catDevice.received() == "FA;"; }, 10000));
    EXPECT_TRUE(waitFor([&] { return client.catDevice.received() == "FA00014074000;"; }, 10000))
        << client.catDevice.received();
}

TEST(RemotePair, ClientWithTheWrongPhraseGetsNothingAndKeepsTrying) {
    const int port = FreeLoopbackPort();
    ServerUnit server(port);
    ASSERT_TRUE(server.bench.startSerial());
    ClientUnit client(port, "tandivelurax");
    Works& b = client.station.works();
    // Counts the client's "reconnecting" lines; the comparison adds 1 for each match.
    auto attempts = [&] {
        int n = 0;
        for (const auto& line : client.station.log().systemLines())
            n += line.text == "reconnecting";
        return n;
    };
    // Two such lines show that the client went on after the first refusal, and the checks below
    // then cover more than one attempt.
    ASSERT_TRUE(waitFor([&] { return attempts() >= 2; }, 20000));
    EXPECT_EQ(server.bench.works().wsConnected, 0);
    EXPECT_EQ(client.statusRecords(), 0);
    TrxParams p{};
    getParameters(p, b);
    // The server's serial link is running at this frequency, so the client would hold it if data
    // had passed without a login.
    EXPECT_NE(p.freqActive, 14'074'000);
    for (int i = 0; i < kPlotFftValues; ++i)
        ASSERT_EQ(b.plotData->spectrum[i], 0.0f);
}

TEST(RemotePair, PeerKilledMidFrameLeavesTheServerListening) {
    const int port = FreeLoopbackPort();
    ServerUnit server(port);
    {
        LoopbackPeer killed;
        ASSERT_TRUE(killed.connect(port));
        ASSERT_TRUE(killed.handshake());
        ASSERT_TRUE(killed.login(kPairPhrase));
        ASSERT_TRUE(waitFor([&] { return server.bench.works().wsConnected == 1; }));
        // The header announces a final binary frame of 40 bytes, but only four follow. The server
        // is left waiting for the other 36 when the block ends and the peer goes.
        ASSERT_TRUE(killed.send(std::vector<uint8_t>{0x82, 40, 'S', 'T', '1', '4'}));
    }
    ASSERT_TRUE(
        waitFor([&] { return server.bench.log().hasSystem(kLogInfo, "TCP read Error 6a 0"); }));
    // An ordinary client must now get through on the same port, with no restart of the server.
    ClientUnit client(port, kPairPhrase);
    EXPECT_TRUE(waitFor(
        [&] { return client.station.log().hasSystem(kLogInfo, "Websocket Connected"); }, 20000));
    EXPECT_TRUE(waitFor([&] { return server.bench.works().wsConnected == 1; }, 10000));
}
