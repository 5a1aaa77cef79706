#include <cstdio>
#include <string>
#include <system_error>

#include "core/PassPhrase.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "platform/TcpSocket.h"
#include "platform/UniqueFd.h"
#include "remote/Frames.h"
#include "remote/Handshake.h"
#include "remote/Link.h"
#include "remote/LinkWriter.h"
#include "remote/Login.h"
#include "remote/Messages.h"
#include "remote/StreamReader.h"

namespace {

constexpr int kSendLimitMs = 2000;  // bounds the handshake response's writes

enum class Served { kDropped, kWrongPhrase };

std::function<bool()> until(Works& works, int64_t deadlineMs) {
    return [&works, deadlineMs] {
        return works.running != 0 && works.sys.clock->monotonicMs() < deadlineMs;
    };
}

// Reads and counts the request; false when the connection is to be dropped.
bool readRequest(Works& works, StreamReader& reader, std::string& key) {
    Log& log = *works.sys.log;
    ServerHandshake handshake;
    std::string line;
    while (!handshake.complete()) {
        const ReadEnd end = reader.readLine(line, kHandshakeLineMax);
        if (end == ReadEnd::kStopped) {
            if (works.running != 0)
                LogPrintf(log, kLogError, "no complete handshake within %d ms, peer dropped",
                          kHandshakeLimitMs);
            return false;
        }
        if (end == ReadEnd::kFailed) {
            // A peer that resets its connection costs that connection, not the server.
            if (reader.error() != 0) LogPrintf(log, kLogError, "TCP read error %d", reader.error());
            return false;
        }
        handshake.line(log, line);
    }
    key = handshake.key();
    return true;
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

// The first text frame after the handshake; false when it does not carry the unit's phrase.
// A right phrase marks the connection as logged in unless the login lock cannot be taken.
bool logIn(Works& works, const Frame& frame) {
    Log& log = *works.sys.log;
    // A unit with no usable phrase accepts no login; the file is read again at each try, so a
    // mended file takes effect without a restart.
    if (works.wsPassPhrase.get().empty()) {
        if (!ReadPassPhrase(works)) {
            AddErrore(works, kFaultWebSocket);
            return false;
        }
        DeleteErrore(works, kFaultWebSocket);
    }
    if (!PassPhraseMatches(works.wsPassPhrase.get(), frame.payload, frame.payloadSize)) {
        LogPrintf(log, kLogError, "required pass phrase differs from the one received");
        return false;
    }
    LogPrintf(log, kLogInfo, "pass phrase matches");
    std::unique_lock<std::mutex> lock(*works.wsLoginMut, std::defer_lock);
    try {
        lock.lock();
    } catch (const std::system_error&) {
        LogPrintf(log, kLogError, "mutex cannot be locked");
        return true;  // open, but not logged in: its binary frames stay unread
    }
    works.wsConnected = 1;
    std::fputs("connected\n", stdout);
    std::fflush(stdout);
    works.sys.clock->sleepMs(1);
    lock.unlock();
    LogPrintf(log, kLogInfo, "Receiving data");
    return true;
}

Served serve(Works& works, int fd) {
    SocketSource source(fd, *works.sys.clock);
    StreamReader reader(source, until(works, works.sys.clock->monotonicMs() + kHandshakeLimitMs));
    std::string key;
    if (!readRequest(works, reader, key)) return Served::kDropped;
    sendResponse(works, fd, key);
    works.wsFD = fd;
    LinkWriter writer(works, fd);  // from here on the only writer of the socket

    Log& log = *works.sys.log;
    FrameReceiver receiver(FrameReceiver::CapacityFor(works));
    ChunkAreas areas;
    bool pending = true;
    reader.setKeepWaiting(until(works, works.sys.clock->monotonicMs() + kLoginLimitMs));
    for (;;) {
        Frame frame;
        const Received got = receiver.receive(works, reader, Side::kServer, frame);
        if (writer.ended()) return Served::kDropped;
        if (got == Received::kStopped) {
            if (pending && works.running != 0)
                LogPrintf(log, kLogError, "no login within %d ms, peer dropped", kLoginLimitMs);
            return Served::kDropped;
        }
        if (got == Received::kDrop) return Served::kDropped;
        if (got == Received::kDiscarded) continue;
        if (pending || works.wsConnected != 1) {
            // Binary frames before a successful login are not looked at.
            if (!frame.text() || !pending) continue;
            pending = false;
            if (!logIn(works, frame)) return Served::kWrongPhrase;
            reader.setKeepWaiting([&works] { return works.running != 0; });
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
    if (!TcpListen(listener.get(), 1)) {
        LogPrintf(log, kLogError, "Listening error %d", errno);
        return;
    }
    LogPrintf(log, kLogInfo, "Listening on port %d", port);
    if (works.wsPassPhrase.get().empty()) AddErrore(works, kFaultWebSocket);

    while (works.running != 0) {
        works.wsConnected = 0;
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
        LogPrintf(log, kLogInfo, "Connected by %s", peer.c_str());
        TcpSetSendTimeout(fd, kSendLimitMs);
        const Served served = serve(works, fd);
        LogPrintf(log, kLogInfo, "TCP exiting");
        if (CloseLink(works, fd) != 0) {
            LogPrintf(log, kLogError, "TCP close Error");
            return;
        }
        LogPrintf(log, kLogInfo, "TCP closed");
        // Guessing the phrase is made slow: one try a second at most.
        if (served == Served::kWrongPhrase)
            pauseWhile(*works.sys.clock, kWrongLoginPauseMs,
                       [&works] { return works.running != 0; });
    }
}
