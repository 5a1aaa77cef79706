#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/PassPhrase.h"
#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "remote/Link.h"
#include "remote/LoopbackPeer.h"
#include "remote/Messages.h"
#include "remote/RemoteBench.h"
#include "support/TestStation.h"

namespace {

// The server thread on a station of its own, on a free loopback port, with the default phrase.
class ServerBench {
  public:
    explicit ServerBench(bool startNow = true) : station(TestStation::Time::kSystem) {
        Works& works = station.works();
        port = FreeLoopbackPort();
        works.TcpPort = static_cast<uint16_t>(port);
        works.setup->set(setup_pos::WebSocket, '1');
        works.wsPassPhrase.set("tandivelurak");
        works.faultMute = 0;  // the amplifier has answered: faults are listed
        if (startNow) start();
    }
    void start() {
        Works& works = station.works();
        station.threads().start([&works] { Wsocket(works); });
    }
    Works& works() { return station.works(); }
    bool logged(int level, const std::string& text, int timeoutMs = 15000) {
        return waitFor([&] { return station.log().hasSystem(level, text); }, timeoutMs);
    }
    int count(const std::string& text) {
        int n = 0;
        for (const auto& line : station.log().systemLines())
            n += line.text == text;
        return n;
    }

    TestStation station;
    int port = 0;
};

TEST(ServerLink, RightPassPhraseLogsInAndDataFramesFlow) {
    ServerBench bench;
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    ASSERT_TRUE(peer.handshake());
    ASSERT_TRUE(peer.login("tandivelurak"));
    ASSERT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }));
    EXPECT_TRUE(bench.logged(kLogInfo, "Receiving data"));
    sendWebSockStatusFrame(bench.works(), "ORVOTU2", 7);
    const std::vector<uint8_t> frame = peer.readShortFrame(5000);
    EXPECT_EQ(std::string(frame.begin(), frame.end()), std::string("\x82\x09STORVOTU2"));
}

// With a phrase file the owner set but that cannot be used, the public factory phrase gets in
// nowhere; the mended file is taken at the next try.
TEST(ServerLink, UnusablePhraseFileAcceptsNoLoginUntilMended) {
    ServerBench bench(false);
    Works& works = bench.works();
    bench.station.writeFile(kPassPhrasePath, "\n");
    ReadPassPhrase(works);
    bench.start();
    int tries = 0;
    for (const char* phrase : {"tandivelurak", ""}) {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.connect(bench.port));
        ASSERT_TRUE(peer.handshake());
        ASSERT_TRUE(peer.login(phrase));
        ++tries;
        EXPECT_TRUE(waitFor([&] { return bench.count("TCP closed") == tries; })) << phrase;
        EXPECT_EQ(works.wsConnected, 0) << phrase;
        EXPECT_FALSE(bench.station.log().hasSystem(kLogInfo, "pass phrase matches")) << phrase;
    }
    EXPECT_EQ(ExistError(works, kFaultWebSocket), 1);

    bench.station.writeFile(kPassPhrasePath, "hill top\n");
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    ASSERT_TRUE(peer.handshake());
    ASSERT_TRUE(peer.login("hill top"));
    EXPECT_TRUE(waitFor([&] { return works.wsConnected == 1; }));
    EXPECT_EQ(ExistError(works, kFaultWebSocket), 0);
}

TEST(ServerLink, OneCharacterWrongPassPhraseGetsNothing) {
    ServerBench bench;
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    ASSERT_TRUE(peer.handshake());
    std::atomic<bool> stop{false}, sawConnected{false};
    // Senders keep trying while the peer is there, as the refresh and the serial link do.
    std::thread senders([&] {
        while (!stop) {
            sendWebSockStatusFrame(bench.works(), "ORVOTU2", 7);
            sawConnected = sawConnected || bench.works().wsConnected == 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Join() {
            stop = true;
            thread.join();
        }
    } join{stop, senders};
    ASSERT_TRUE(peer.login("tandivelurac"));
    const std::vector<uint8_t> after = peer.readUntilClosed(10000);
    EXPECT_TRUE(after.empty()) << after.size() << " bytes reached the peer";
    EXPECT_TRUE(bench.logged(kLogError, "required pass phrase differs from the one received"));
    EXPECT_FALSE(sawConnected);
    for (const auto& line : bench.station.log().systemLines())
        EXPECT_EQ(line.text.find("tandivelura"), std::string::npos) << line.text;
}

TEST(ServerLink, SilentPeerIsDroppedAndTheServerListensAgain) {
    ServerBench bench;
    LoopbackPeer silent;
    ASSERT_TRUE(silent.connect(bench.port));
    EXPECT_TRUE(bench.logged(kLogError, "no complete handshake within 5000 ms, peer dropped"));
    EXPECT_EQ(silent.readUntilClosed(5000).size(), 0u);

    LoopbackPeer noLogin;
    ASSERT_TRUE(noLogin.connect(bench.port));
    ASSERT_TRUE(noLogin.handshake());
    EXPECT_TRUE(bench.logged(kLogError, "no login within 5000 ms, peer dropped"));

    LoopbackPeer next;
    ASSERT_TRUE(next.connect(bench.port));
    ASSERT_TRUE(next.handshake());
    ASSERT_TRUE(next.login("tandivelurak"));
    EXPECT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }));
}

// Strangers that connect and say nothing, or trickle bytes, hold only their own connections:
// the operator's unit gets in at once, and keeps the link against a second right phrase.
TEST(ServerLink, SilentAndTricklingStrangersDoNotKeepTheOperatorOut) {
    ServerBench bench;
    std::vector<LoopbackPeer> strangers(20);
    for (size_t i = 0; i < strangers.size(); ++i) {
        ASSERT_TRUE(strangers[i].connect(bench.port));
        if (i % 2 == 1) {
            ASSERT_TRUE(strangers[i].send(std::string("GET /chat")));
        }
    }
    LoopbackPeer operatorUnit;
    ASSERT_TRUE(operatorUnit.connect(bench.port));
    ASSERT_TRUE(operatorUnit.handshake());
    ASSERT_TRUE(operatorUnit.login("tandivelurak"));
    // Well within the five seconds each stranger may hold its own connection.
    EXPECT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }, 3000));

    LoopbackPeer second;
    ASSERT_TRUE(second.connect(bench.port));
    ASSERT_TRUE(second.handshake());
    ASSERT_TRUE(second.login("tandivelurak"));
    EXPECT_TRUE(bench.logged(kLogError, "another peer is logged in, connection refused"));
    EXPECT_TRUE(second.readUntilClosed(5000).empty());
    EXPECT_EQ(bench.works().wsConnected, 1);
    sendWebSockStatusFrame(bench.works(), "ORVOTU2", 7);
    const std::vector<uint8_t> frame = operatorUnit.readShortFrame(5000);
    EXPECT_EQ(std::string(frame.begin(), frame.end()), std::string("\x82\x09STORVOTU2"));
}

// What a peer sends decides how much is logged only up to a bound.
TEST(ServerLink, AFloodOfRequestLinesLogsAFewLines) {
    ServerBench bench;
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    std::string flood;
    for (int i = 0; i < 20'000; ++i)
        flood += "XXXX\n";
    ASSERT_TRUE(peer.send(flood));
    EXPECT_TRUE(bench.logged(kLogError, "no complete handshake within 5000 ms, peer dropped"));
    EXPECT_TRUE(bench.logged(kLogInfo, "TCP closed"));
    const size_t lines =
        bench.station.log().systemLines().size() + bench.station.log().progressTexts().size();
    EXPECT_LT(lines, 40u);
}

// A logged-in peer from which nothing comes is gone: the link is freed for the next.
TEST(ServerLink, LoggedInPeerThatFallsSilentIsDropped) {
    ServerBench bench;
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    ASSERT_TRUE(peer.handshake());
    ASSERT_TRUE(peer.login("tandivelurak"));
    ASSERT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }));
    EXPECT_TRUE(bench.logged(kLogError, "no frame within 10000 ms, peer dropped", 20000));
    // The line comes first; the connection is closed a moment later.
    EXPECT_TRUE(waitFor([&] { return bench.works().wsConnected == 0; }));
}

TEST(ServerLink, PeerClosingMidFrameLeavesTheServerListening) {
    ServerBench bench;
    {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.connect(bench.port));
        ASSERT_TRUE(peer.handshake());
        ASSERT_TRUE(peer.login("tandivelurak"));
        ASSERT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }));
        ASSERT_TRUE(peer.send(std::vector<uint8_t>{0x82, 10, 'C', 'A', 'x'}));
    }
    EXPECT_TRUE(bench.logged(kLogInfo, "TCP read Error 6a 0"));
    EXPECT_TRUE(bench.logged(kLogInfo, "TCP closed"));
    EXPECT_EQ(bench.works().wsConnected, 0);
    LoopbackPeer again;
    ASSERT_TRUE(again.connect(bench.port));
    ASSERT_TRUE(again.handshake());
    ASSERT_TRUE(again.login("tandivelurak"));
    EXPECT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }));
}

TEST(ServerLink, BinaryFramesBeforeTheLoginAreNotHandled) {
    ServerBench bench;
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    ASSERT_TRUE(peer.handshake());
    bench.works().Divide = 3;
    std::vector<uint8_t> status = {0x82, 9, 'S', 'T', 'O', 'R', 'V', 'O', 'F', 'D', '8'};
    ASSERT_TRUE(peer.send(status));
    ASSERT_TRUE(peer.login("tandivelurak"));
    ASSERT_TRUE(waitFor([&] { return bench.works().wsConnected == 1; }));
    EXPECT_EQ(bench.works().Divide, 3);
    ASSERT_TRUE(peer.send(status));
    EXPECT_TRUE(waitFor([&] { return bench.works().Divide == 8; }));
}

// A logged-in peer that reads nothing: the station's senders never wait on it. They all
// return before the peer has read a byte, the server drops the peer once it has taken
// nothing for the stall limit, and what did reach the peer is whole frames in the order sent.
TEST(ServerLink, PeerThatReadsNothingHoldsNoSenderAndIsDropped) {
    ServerBench bench;
    Works& works = bench.works();
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(bench.port));
    ASSERT_TRUE(peer.handshake());
    ASSERT_TRUE(peer.login("tandivelurak"));
    ASSERT_TRUE(waitFor([&] { return works.wsConnected == 1; }));

    // Status, a spectrum and raw audio per round, as the refresh, the receiver and the capture
    // send them, on and on; kRounds of them are far more than the socket buffers of both ends
    // hold.
    constexpr int kRounds = 4000;
    std::atomic<int> rounds{0};
    std::atomic<int64_t> longestCallUs{0};
    std::atomic<bool> stop{false};
    std::thread producers([&] {
        const std::vector<uint8_t> spectrum(1706, 7);
        const std::vector<uint8_t> audio(1920, 3);
        while (!stop) {
            const auto start = std::chrono::steady_clock::now();
            sendWebSockStatusFrame(works, "ORVOTU2", 7);
            sendWebSockSerSpectrFrame(works, spectrum.data(), static_cast<int>(spectrum.size()));
            SendAudioMessage(works, audio.data(), static_cast<int>(audio.size()));
            const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
            if (us > longestCallUs) longestCallUs = us;
            ++rounds;
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        LoopbackPeer& peer;
        ~Join() {
            stop = true;
            peer.close();  // a sender stuck on the socket is let go by the close
            thread.join();
        }
    } join{stop, producers, peer};

    const bool allReturned = waitFor([&] { return rounds >= kRounds; }, 20000);
    std::printf("non-reading peer: %d of %d rounds returned, longest round %lld us\n",
                rounds.load(), kRounds, static_cast<long long>(longestCallUs.load()));
    ASSERT_TRUE(allReturned) << rounds << " rounds returned before the peer read anything";

    EXPECT_TRUE(bench.logged(kLogError, "peer accepted nothing for 5000 ms, peer dropped"));
    stop = true;
    EXPECT_TRUE(bench.logged(kLogInfo, "TCP closed"));
    EXPECT_EQ(works.wsConnected, 0);
    const std::vector<uint8_t> got = peer.readUntilClosed(15000);
    const std::vector<std::vector<uint8_t>> frames = SplitFrames(works, got);
    // Every frame is one the senders made; only the one in flight when the peer was dropped
    // may be cut short at the very end.
    size_t framed = 0;
    for (const auto& frame : frames) {
        framed += frame.size();
        const bool shortForm = frame[1] <= kShortMax;
        const std::string tag(frame.begin() + (shortForm ? 2 : 4),
                              frame.begin() + (shortForm ? 4 : 6));
        ASSERT_TRUE(tag == "ST" || tag == "SP" || tag == "SO") << tag << " at byte " << framed;
    }
    EXPECT_LT(got.size() - framed, 1930u) << "more than the last frame is missing";
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(std::string(frames[0].begin(), frames[0].end()), std::string("\x82\x09STORVOTU2"));
    EXPECT_EQ(frames[1][4], 'S');
    EXPECT_EQ(frames[1][5], 'P');

    // The server is free for the next peer.
    LoopbackPeer next;
    ASSERT_TRUE(next.connect(bench.port));
    ASSERT_TRUE(next.handshake());
    ASSERT_TRUE(next.login("tandivelurak"));
    EXPECT_TRUE(waitFor([&] { return works.wsConnected == 1; }));
}

}  // namespace
