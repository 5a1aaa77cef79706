#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/PassPhrase.h"
#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "remote/Handshake.h"
#include "remote/Link.h"
#include "remote/LoopbackPeer.h"
#include "remote/Messages.h"
#include "support/TestStation.h"

namespace {

// A server of the test's own on loopback that plays the server's part by hand, one
// connection at a time. Every wait is bounded.
class HandServer {
  public:
    HandServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        ::listen(listener_, 1);
    }
    ~HandServer() {
        drop();
        ::close(listener_);
    }
    bool accept(int timeoutMs = 15000) {
        drop();
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0) return false;
        fd_ = ::accept(listener_, nullptr, nullptr);
        return fd_ >= 0;
    }
    // Reads the client's request, which ends with its two empty lines; returns its key.
    std::string request() {
        std::string text;
        while (text.find("13\r\n\r\n\r\n") == std::string::npos) {
            char c;
            if (!readExactly(&c, 1)) return {};
            text.push_back(c);
        }
        const std::string prefix = "Sec-WebSocket-Key: ";
        const size_t at = text.find(prefix) + prefix.size();
        return text.substr(at, text.find("\r\n", at) - at);
    }
    void respond(const std::string& accept) {
        std::string text;
        for (int i = 0; i < kServerResponseLines; ++i)
            text += ServerResponseLine(i, accept) + "\r\n";
        text += "\r\n";
        ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }
    std::string loginPhrase() {
        uint8_t head[6];
        if (!readExactly(reinterpret_cast<char*>(head), 6) || head[0] != 0x81) return {};
        std::string phrase(head[1], '\0');
        if (!readExactly(phrase.data(), phrase.size())) return {};
        return phrase;
    }
    void send(const std::vector<uint8_t>& bytes) {
        ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void drop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port = 0;

  private:
    bool readExactly(char* out, size_t size) {
        for (size_t have = 0; have < size;) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 10000) <= 0) return false;
            const ssize_t n = ::recv(fd_, out + have, size - have, 0);
            if (n <= 0) return false;
            have += static_cast<size_t>(n);
        }
        return true;
    }
    int listener_ = -1;
    int fd_ = -1;
};

class ClientBench {
  public:
    // A null phrase leaves none in force, with the phrase file given.
    explicit ClientBench(int port, const char* host = "127.0.0.1",
                         const char* phrase = "tandivelurak", const char* phraseFile = nullptr)
        : station(TestStation::Time::kSystem) {
        if (phraseFile != nullptr) station.writeFile(kPassPhrasePath, phraseFile);
        Works& works = station.works();
        works.setup->set(setup_pos::WebSocket, '2');
        works.serverHost.set(host);
        works.faultMute = 0;  // the amplifier has answered: faults are listed
        works.TcpPort = static_cast<uint16_t>(port);
        works.wsPassPhrase.set(phrase != nullptr ? phrase : "");
        station.threads().start([&works] { Wclient(works); });
    }
    bool logged(int level, const std::string& text) {
        return waitFor([&] { return station.log().hasSystem(level, text); }, 15000);
    }
    TestStation station;
};

TEST(ClientLink, LogsInAndReconnectsByItselfWithTheSameKey) {
    HandServer server;
    ClientBench client(server.port);
    ASSERT_TRUE(server.accept());
    const std::string key = server.request();
    ASSERT_EQ(key.size(), 24u);
    server.respond(AcceptValue(key));
    EXPECT_EQ(server.loginPhrase(), "tandivelurak");
    ASSERT_TRUE(waitFor([&] { return client.station.works().wsConnected == 1; }));
    EXPECT_TRUE(client.logged(kLogInfo, "Websocket Connected"));

    // Half a frame, then the server goes away.
    server.send({0x82, 20, 'S', 'T', 'x'});
    server.drop();
    EXPECT_TRUE(client.logged(kLogInfo, "TCP read Error 3A 0"));
    EXPECT_TRUE(client.logged(kLogInfo, "TCP read Error 6A 0"));
    EXPECT_TRUE(client.logged(kLogError, "reconnecting"));
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.request(), key);
    EXPECT_NE(client.station.works().running, 0);
}

// A server that falls silent, or whose framing is lost, is gone: the client reconnects.
TEST(ClientLink, SilentServerOrLostFramingMakesTheClientReconnect) {
    HandServer server;
    ClientBench client(server.port);
    Works& works = client.station.works();
    for (const bool silent : {false, true}) {
        ASSERT_TRUE(server.accept());
        const std::string key = server.request();
        server.respond(AcceptValue(key));
        EXPECT_EQ(server.loginPhrase(), "tandivelurak");
        ASSERT_TRUE(waitFor([&] { return works.wsConnected == 1; }));
        if (!silent) server.send({0x82, 127, 0xFF, 0xFF, 0xFF, 0xF0, 'S', 'O'});
        // The server keeps its end open: only the client can end this connection.
        EXPECT_TRUE(client.logged(kLogError, silent ? "no frame within 10000 ms, server dropped"
                                                    : "frame of 4294967284 bytes announced: "
                                                      "larger than any frame of the link, "
                                                      "connection dropped"));
        EXPECT_TRUE(waitFor([&] { return works.wsConnected == 0; }, 15000));
    }
    ASSERT_TRUE(server.accept());
    EXPECT_FALSE(server.request().empty());
}

// Whatever answers at the server's address, the operator's unit runs on: a wrong answer is a
// fault on the panel and a later retry, and the real server's answer clears it.
TEST(ClientLink, WrongAcceptValueIsAFaultAndARetryNotAStop) {
    HandServer server;
    ClientBench client(server.port);
    Works& works = client.station.works();
    ASSERT_TRUE(server.accept());
    const std::string key = server.request();
    ASSERT_FALSE(key.empty());
    server.respond(AcceptValue("not the client's key"));
    EXPECT_TRUE(waitFor([&] { return ExistError(works, kFaultWebSocket) == 1; }));
    EXPECT_TRUE(
        client.logged(kLogError, "127.0.0.1 port " + std::to_string(server.port) +
                                     " is not the server: wrong handshake answer, retry in 2 s"));
    EXPECT_NE(works.running, 0);
    EXPECT_EQ(works.wsConnected, 0);

    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.request(), key);
    server.respond(AcceptValue(key));
    EXPECT_EQ(server.loginPhrase(), "tandivelurak");
    EXPECT_TRUE(waitFor([&] { return works.wsConnected == 1; }));
    EXPECT_EQ(ExistError(works, kFaultWebSocket), 0);
}

// A name that does not resolve now may resolve later (the network comes up after the unit).
TEST(ClientLink, FailedNameLookUpIsRetried) {
    ClientBench client(FreeLoopbackPort(), "a..b");
    const std::string line = "ERROR, no such host as a..b\n";
    EXPECT_TRUE(waitFor(
        [&] {
            int seen = 0;
            for (const auto& l : client.station.log().systemLines())
                seen += l.text == line;
            return seen >= 2;
        },
        15000));
    EXPECT_NE(client.station.works().running, 0);
}

// A unit whose phrase file is unusable offers no phrase, not even the factory one, until the
// file is mended.
TEST(ClientLink, NoPhraseInForceOffersNoLogin) {
    HandServer server;
    ClientBench client(server.port, "127.0.0.1", nullptr, "\n");
    Works& works = client.station.works();
    EXPECT_TRUE(waitFor([&] { return ExistError(works, kFaultWebSocket) == 1; }));
    EXPECT_FALSE(server.accept(3000));

    client.station.writeFile(kPassPhrasePath, "hill top\n");
    ASSERT_TRUE(server.accept());
    const std::string key = server.request();
    server.respond(AcceptValue(key));
    EXPECT_EQ(server.loginPhrase(), "hill top");
    EXPECT_TRUE(waitFor([&] { return ExistError(works, kFaultWebSocket) == 0; }));
}

TEST(ClientLink, RefusedConnectionIsRetried) {
    const int port = FreeLoopbackPort();
    ClientBench client(port);
    EXPECT_TRUE(client.logged(kLogError, "Connect Error\n"));
    EXPECT_EQ(client.station.works().wsConnected, 0);
    EXPECT_NE(client.station.works().running, 0);
}

// A server that reads nothing after the login holds none of the operator's senders (CAT and
// audio): they all return while it has read nothing more, and the client drops it once it has
// taken nothing for the stall limit, then connects again.
TEST(ClientLink, ServerThatReadsNothingHoldsNoSenderAndIsDropped) {
    HandServer server;
    ClientBench client(server.port);
    Works& works = client.station.works();
    ASSERT_TRUE(server.accept());
    const std::string key = server.request();
    server.respond(AcceptValue(key));
    EXPECT_EQ(server.loginPhrase(), "tandivelurak");
    ASSERT_TRUE(waitFor([&] { return works.wsConnected == 1; }));

    constexpr int kRounds = 6000;  // far more than the socket buffers of both ends hold
    // The senders go on as the CAT bridge and the capture do.
    std::atomic<int> rounds{0};
    std::atomic<bool> stop{false};
    std::thread producers([&] {
        const std::string cat = "FA00007074000;";
        const std::vector<uint8_t> audio(1920, 3);
        while (!stop) {
            sendWebSockCatFrame(works, reinterpret_cast<const uint8_t*>(cat.data()),
                                static_cast<int>(cat.size()));
            SendAudioMessage(works, audio.data(), static_cast<int>(audio.size()));
            ++rounds;
        }
    });
    struct Join {
        std::atomic<bool>& stop;
        std::thread& thread;
        HandServer& server;
        ~Join() {
            stop = true;
            server.drop();  // a sender stuck on the socket is let go by the close
            thread.join();
        }
    } join{stop, producers, server};

    ASSERT_TRUE(waitFor([&] { return rounds >= kRounds; }, 20000))
        << rounds << " rounds returned before the server read anything";
    EXPECT_TRUE(client.logged(kLogError, "peer accepted nothing for 5000 ms, peer dropped"));
    stop = true;
    EXPECT_TRUE(client.logged(kLogError, "reconnecting"));
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.request(), key);
}

}  // namespace
