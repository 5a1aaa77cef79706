#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "core/PassPhrase.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "platform/LineBudgetLog.h"
#include "platform/TcpSocket.h"
#include "platform/UniqueFd.h"
#include "remote/Frames.h"
#include "remote/Handshake.h"
#include "remote/Link.h"
#include "remote/LinkWriter.h"
#include "remote/Login.h"
#include "remote/Messages.h"
#include "remote/PeerThreads.h"
#include "remote/StreamReader.h"

namespace {

constexpr int kSendLimitMs = 2000;  // bounds the handshake response's writes
// Connections waiting to be accepted, and connections in their handshake or login at once: a
// few silent strangers must not keep the operator's unit out.
constexpr int kBacklog = 16;
constexpr int kMostPeersInFlight = 32;
// A peer's request lines logged at most, whatever it sends; the rest are counted.
constexpr int kLoggedRequestLines = 12;

enum class Served { kDropped, kWrongPhrase };
enum class Login { kIn, kRefused, kWrongPhrase };

// What the connection threads share: wrong phrases are paced for the whole server, so that
// guessing in parallel is no faster than one guess after the other.
struct LoginPace {
    std::mutex mutex;
    int64_t nextTryMs = 0;
};

std::function<bool()> until(Works& works, int64_t deadlineMs) {
    return [&works, deadlineMs] {
        return works.running != 0 && works.sys.clock->monotonicMs() < deadlineMs;
    };
}

// Reads and counts the request; false when the connection is to be dropped.
bool readRequest(Works& works, StreamReader& reader, std::string& key) {
    Log& log = *works.sys.log;
    LineBudgetLog budget(log, kLoggedRequestLines);
    ServerHandshake handshake;
    std::string line;
    bool whole = false;
    while (!whole) {
        const ReadEnd end = reader.readLine(line, kHandshakeLineMax);
        if (end == ReadEnd::kStopped) {
            if (works.running != 0)
                LogPrintf(log, kLogError, "no complete handshake within %d ms, peer dropped",
                          kHandshakeLimitMs);
            break;
        }
        if (end == ReadEnd::kFailed) {
            // A peer that resets its connection costs that connection, not the server.
            if (reader.error() != 0) LogPrintf(log, kLogError, "TCP read error %d", reader.error());
            break;
        }
        handshake.line(budget, line);
        whole = handshake.complete();
    }
    if (budget.withheld() > 0)
        LogPrintf(log, kLogInfo, "%d more handshake log lines withheld", budget.withheld());
    key = handshake.key();
    return whole;
}

void sendResponse(Works& works, int fd, const std::string& key) {
    Log& log = *works.sys.log;
    const std::string accept = AcceptValue(key);
    for (int i = 0; i <= kServerResponseLines; ++i) {
        const std::string text = i < kServerResponseLines ? ServerResponseLine(i, accept) : "";
        LogPrintf(log, kLogInfo, "%s", text.c_str());
        const std::string line = text + "\r\n";
        errno = 0;
        const ssize_t sent = TcpWrite(fd, line.data(), line.size());
        LogPrintf(log, kLogInfo, "sent %d bytes error %d", static_cast<int>(sent), errno);
    }
}

// The first text frame after the handshake. A right phrase marks the connection as logged in,
// unless another peer is: the logged-in peer keeps the link.
Login logIn(Works& works, const Frame& frame, int fd, LoginPace& pace,
            std::optional<LinkWriter>& writer) {
    Log& log = *works.sys.log;
    // A unit with no usable phrase accepts no login; the file is read again at each try, so a
    // mended file takes effect without a restart.
    if (works.wsPassPhrase.get().empty()) {
        if (!ReadPassPhrase(works)) {
            AddErrore(works, kFaultWebSocket);
            return Login::kWrongPhrase;
        }
        DeleteErrore(works, kFaultWebSocket);
    }
    {
        std::lock_guard turn(pace.mutex);
        Clock& clock = *works.sys.clock;
        const int64_t waitMs = pace.nextTryMs - clock.monotonicMs();
        if (waitMs > 0)
            pauseWhile(clock, static_cast<int>(waitMs), [&works] { return works.running != 0; });
        if (!PassPhraseMatches(works.wsPassPhrase.get(), frame.payload, frame.payloadSize)) {
            LogPrintf(log, kLogError, "required pass phrase differs from the one received");
            pace.nextTryMs = clock.monotonicMs() + kWrongLoginPauseMs;
            return Login::kWrongPhrase;
        }
    }
    LogPrintf(log, kLogInfo, "pass phrase matches");
    std::unique_lock<std::mutex> lock(*works.wsLoginMut, std::defer_lock);
    try {
        lock.lock();
    } catch (const std::system_error&) {
        LogPrintf(log, kLogError, "mutex cannot be locked");
        return Login::kRefused;
    }
    if (works.wsConnected == 1) {
        LogPrintf(log, kLogError, "another peer is logged in, connection refused");
        return Login::kRefused;
    }
    works.wsFD = fd;
    // The writer drains the link's send queue: it is there before any sender sees the link.
    writer.emplace(works, fd);
    works.wsConnected = 1;
    std::fputs("connected\n", stdout);
    std::fflush(stdout);
    works.sys.clock->sleepMs(1);
    lock.unlock();
    LogPrintf(log, kLogInfo, "Receiving data");
    return Login::kIn;
}

// A logged-in peer is gone when nothing came for this long: both ends send a status record
// every refresh pass.
std::function<bool()> whileFramesCome(Works& works, const int64_t& lastFrameMs) {
    return [&works, &lastFrameMs] {
        return works.running != 0 &&
               works.sys.clock->monotonicMs() - lastFrameMs < kSilentPeerLimitMs;
    };
}

Served serve(Works& works, int fd, LoginPace& pace, bool& loggedIn) {
    SocketSource source(fd, *works.sys.clock);
    StreamReader reader(source, until(works, works.sys.clock->monotonicMs() + kHandshakeLimitMs));
    std::string key;
    if (!readRequest(works, reader, key)) return Served::kDropped;
    sendResponse(works, fd, key);

    Log& log = *works.sys.log;
    FrameReceiver receiver(FrameReceiver::CapacityFor(works));
    ChunkAreas areas;
    // From the login on the only writer of the socket. Only the logged-in connection has one:
    // the send queue is the link's, not a stranger's.
    std::optional<LinkWriter> writer;
    int64_t lastFrameMs = works.sys.clock->monotonicMs();
    reader.setKeepWaiting(until(works, lastFrameMs + kLoginLimitMs));
    for (;;) {
        Frame frame;
        const Received got = receiver.receive(works, reader, Side::kServer, frame);
        // A peer that keeps sending while it takes nothing is dropped by the writer.
        if (writer && writer->ended()) return Served::kDropped;
        if (got == Received::kStopped) {
            if (works.running == 0) return Served::kDropped;
            if (!loggedIn) {
                LogPrintf(log, kLogError, "no login within %d ms, peer dropped", kLoginLimitMs);
            } else {
                LogPrintf(log, kLogError, "no frame within %d ms, peer dropped",
                          kSilentPeerLimitMs);
            }
            return Served::kDropped;
        }
        if (got == Received::kDrop) return Served::kDropped;
        lastFrameMs = works.sys.clock->monotonicMs();
        if (got == Received::kDiscarded) continue;
        if (!loggedIn) {
            // Binary frames before the login are not looked at.
            if (!frame.text()) continue;
            const Login login = logIn(works, frame, fd, pace, writer);
            if (login == Login::kWrongPhrase) return Served::kWrongPhrase;
            if (login == Login::kRefused) return Served::kDropped;
            loggedIn = true;
            lastFrameMs = works.sys.clock->monotonicMs();
            reader.setKeepWaiting(whileFramesCome(works, lastFrameMs));
            continue;
        }
        if (frame.text()) {
            // An event: two five-digit numbers, read and let be.
            if (frame.payloadSize >= 12 && frame.hasTag("XY")) {
                int x = 0, y = 0;
                std::sscanf(reinterpret_cast<const char*>(frame.payload) + 2, "%5d", &x);
                std::sscanf(reinterpret_cast<const char*>(frame.payload) + 7, "%5d", &y);
            }
            continue;
        }
        if (HandleServerMessage(works, frame, areas) == Handled::kDrop) return Served::kDropped;
    }
}

// One connection from its accept to its close, on a thread of its own.
void serveConnection(Works& works, int fd, LoginPace& pace) {
    Log& log = *works.sys.log;
    TcpSetSendTimeout(fd, kSendLimitMs);
    bool loggedIn = false;
    serve(works, fd, pace, loggedIn);
    LogPrintf(log, kLogInfo, "TCP exiting");
    // Only the logged-in connection is the link; any other is just closed.
    const int rc = loggedIn ? CloseLink(works, fd) : TcpClose(fd);
    LogPrintf(log, rc != 0 ? kLogError : kLogInfo, rc != 0 ? "TCP close Error" : "TCP closed");
}

}  // namespace

void Wsocket(Works& works) {
    Log& log = *works.sys.log;
    RememberFbWorks(&works);
    const int port = works.TcpPort;
    LogPrintf(log, kLogInfo, "Wsocket on port %d mode %c", port,
              works.setup->at(setup_pos::WebSocket));
    std::fputs("wsocket\n", stdout);
    std::fflush(stdout);
    pauseWhile(*works.sys.clock, 2000, [&works] { return works.running != 0; });

    UniqueFd listener(TcpOpenSocket());
    if (!listener.valid()) {
        LogPrintf(log, kLogError, "Socket open error %d", errno);
        return;
    }
    if (!TcpBindAny(listener.get(), static_cast<uint16_t>(port))) {
        LogPrintf(log, kLogError, "Binding error %d", errno);
        return;
    }
    if (!TcpListen(listener.get(), kBacklog)) {
        LogPrintf(log, kLogError, "Listening error %d", errno);
        return;
    }
    LogPrintf(log, kLogInfo, "Listening on port %d", port);
    if (works.wsPassPhrase.get().empty()) AddErrore(works, kFaultWebSocket);

    works.wsConnected = 0;
    LoginPace pace;
    PeerThreads peers;  // joined before the listener closes
    while (works.running != 0) {
        peers.reap();
        if (!works.sys.clock->waitReadable(listener.get(), kWaitSliceMs)) continue;
        std::string peer;
        const int fd = TcpAccept(listener.get(), peer);
        if (fd < 0) {
            LogPrintf(log, kLogError, "Accept-ing error %d", errno);
            return;
        }
        if (peer.empty()) {
            LogPrintf(log, kLogError, "inet_ntoa error %d", errno);
            TcpClose(fd);
            return;
        }
        if (peers.running() >= kMostPeersInFlight) {
            LogPrintf(log, kLogError, "%s refused: %d connections in flight", peer.c_str(),
                      kMostPeersInFlight);
            TcpClose(fd);
            continue;
        }
        LogPrintf(log, kLogInfo, "Connected by %s", peer.c_str());
        peers.start([&works, fd, &pace] { serveConnection(works, fd, pace); });
    }
}
