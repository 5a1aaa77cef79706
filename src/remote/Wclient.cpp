/*
 * Keeps the client end of the WebSocket link up on one thread. Each pass of Wclient's loop
 * resolves the host, connects, sends the upgrade request, checks the answer and logs in, then
 * passes frames to HandleClientMessage until the session ends and the next pass starts on a new
 * socket. One StreamReader carries both the response and the frames; its waiting condition is
 * swapped in between. works.running at 0 ends the thread, while works.wsConnected leaving 1 ends
 * only the current session.
 */
#include <algorithm>
#include <cerrno>
#include <string>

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
#include "remote/Messages.h"
#include "remote/StreamReader.h"

namespace {

constexpr int kConnectLimitMs = 1000;
constexpr int kRetryMs = 2000;
// One budget for the whole response: the deadline is computed once, after the request is written,
// not per line.
constexpr int kResponseLimitMs = 5000;
constexpr int kClientSendLimitMs = 2000;
// After a failure that a retry at once would only repeat, the pause doubles up to this.
constexpr int kLongestRetryMs = 60000;

// Connects socket, retrying every 2 s, each retry on a fresh socket (one whose connect failed
// is not reused). False when the unit stopped first or no new socket could be made (logged).
bool connectToServer(Works& works, UniqueFd& socket, uint32_t address, uint16_t port) {
    Log& log = *works.sys.log;
    while (works.running != 0) {
        if (TcpConnect(socket.get(), address, port, kConnectLimitMs)) return true;
        LogPrintf(log, kLogError, "Connect Error\n");
        works.wsConnected = 0;
        pauseWhile(*works.sys.clock, kRetryMs, [&works] { return works.running != 0; });
        // The caller's own UniqueFd is replaced, so after true it may hold another descriptor than
        // before. Socket options therefore belong after the connect, as with the send timeout in
        // Wclient.
        socket.reset(TcpOpenSocket());
        if (!socket.valid()) {
            LogPrintf(log, kLogError, "Socket error %d", errno);
            return false;
        }
    }
    return false;
}

void writeRequest(Works& works, int fd, const std::string& host, int port, const std::string& key) {
    Log& log = *works.sys.log;
    for (int i = 0; i < kClientRequestWrites; ++i) {
        const std::string text = ClientRequestWrite(i, host, port, key);
        const ssize_t n = TcpWrite(fd, text.data(), text.size());
        if (n < 0) {
            LogPrintf(log, kLogError, "TCP write Error");
            return;
        }
        LogPrintf(log, kLogInfo, "TCP write %d bytes\n", static_cast<int>(n));
    }
}

// False when the server's accept value was wrong.
bool readResponse(Works& works, StreamReader& reader, const std::string& accept) {
    Log& log = *works.sys.log;
    ClientHandshake handshake(accept);
    std::string line;
    while (!handshake.done()) {
        const ReadEnd end = reader.readLine(line, kHandshakeLineMax);
        if (end == ReadEnd::kFailed) {
            if (reader.error() != 0)
                LogPrintf(log, kLogError, "TCP read error 1 %d", reader.error());
            break;
        }
        if (end == ReadEnd::kStopped) break;
        handshake.line(log, line);
    }
    // Leaving the loop early does not by itself give false: the result rests on wrongAccept()
    // alone.
    return !handshake.wrongAccept();
}

void logIn(Works& works, int fd) {
    const std::string phrase = works.wsPassPhrase.get();
    // A phrase longer than kShortMax is cut to that length, which keeps the frame within this
    // buffer.
    uint8_t frame[kShortMax + 6];
    const size_t n = BuildText(frame, reinterpret_cast<const uint8_t*>(phrase.data()),
                               std::min(phrase.size(), static_cast<size_t>(kShortMax)));
    // The server takes the first text frame as the login. A refusal shows here only as the
    // connection ending, in receiveFrames.
    TcpWrite(fd, frame, n);
    // Set before wsConnected, so a sender that sees the link up also finds its descriptor.
    works.wsFD = fd;
    works.wsConnected = 1;  // the server sends no acknowledgement
    works.sys.clock->sleepMs(20);
    LogPrintf(*works.sys.log, kLogInfo, "Websocket Connected");
}

void receiveFrames(Works& works, StreamReader& reader) {
    FrameReceiver receiver(FrameReceiver::CapacityFor(works));
    ChunkAreas areas;
    Clock& clock = *works.sys.clock;
    // Counted from the login, so a server that never sends a frame is dropped too. The waiting
    // condition keeps a reference to this local: the reader must not wait again once this function
    // has returned.
    int64_t lastFrameMs = clock.monotonicMs();
    // The server sends its status every refresh pass: silence this long means it is gone.
    reader.setKeepWaiting([&works, &clock, &lastFrameMs] {
        return works.running != 0 && works.wsConnected == 1 &&
               clock.monotonicMs() - lastFrameMs < kSilentPeerLimitMs;
    });
    while (works.wsConnected == 1 && works.running != 0) {
        Frame frame;
        const Received got = receiver.receive(works, reader, Side::kClient, frame);
        if (got == Received::kStopped) {
            // With both flags still set, silence is the one reason left; a station stop or a link
            // taken down elsewhere is not logged as an error.
            if (works.running != 0 && works.wsConnected == 1)
                LogPrintf(*works.sys.log, kLogError, "no frame within %d ms, server dropped",
                          kSilentPeerLimitMs);
            return;
        }
        if (got == Received::kDrop) return;
        // Discarded frames count as a sign of life too, hence the update before they are skipped.
        lastFrameMs = clock.monotonicMs();
        if (got == Received::kDiscarded) continue;
        if (HandleClientMessage(works, frame, areas) == Handled::kDrop) return;
    }
}

}  // namespace

void Wclient(Works& works) {
    Log& log = *works.sys.log;
    // Host, port and key are taken once and serve every reconnect.
    const std::string host = works.serverHost.get();
    const int port = works.TcpPort;
    LogPrintf(log, kLogInfo, "Wclient to server %s on port %d mode %c", host.c_str(), port,
              works.setup->at(setup_pos::WebSocket));
    const std::string key = MakeClientKey(log);
    if (key.empty()) return;
    const std::string accept = AcceptValue(key);
    works.wsConnected = 0;
    int pauseMs = kRetryMs;
    // The operator's unit runs on whatever answers or does not: it shows the fault and tries
    // again, more slowly each time.
    const auto retryLater = [&works, &pauseMs] {
        AddErrore(works, kFaultWebSocket);
        pauseWhile(*works.sys.clock, pauseMs, [&works] { return works.running != 0; });
        // Doubled after use: the waits run 2, 4, 8, 16 and 32 s, then min(64000, 60000) holds them
        // at 60 s.
        pauseMs = std::min(pauseMs * 2, kLongestRetryMs);
    };

    while (works.running != 0) {
        // No phrase in force, none offered: the file is read again before each try.
        if (works.wsPassPhrase.get().empty() && !ReadPassPhrase(works)) {
            retryLater();
            continue;
        }
        UniqueFd socket(TcpOpenSocket());
        if (!socket.valid()) {
            LogPrintf(log, kLogError, "Socket error %d", errno);
            return;
        }
        LogPrintf(log, kLogInfo, "Socket for TCP created");
        uint32_t address = 0;
        // Resolved anew in each pass. A failure waits the fixed 2 s, raises no fault and leaves
        // pauseMs as it was.
        if (!TcpResolve(host, address)) {
            LogPrintf(log, kLogError, "ERROR, no such host as %s\n", host.c_str());
            works.wsConnected = 0;
            pauseWhile(*works.sys.clock, kRetryMs, [&works] { return works.running != 0; });
            continue;
        }
        LogPrintf(log, kLogInfo, "server ok");
        LogPrintf(log, kLogInfo, "TCP bound");
        if (!connectToServer(works, socket, address, static_cast<uint16_t>(port))) return;
        LogPrintf(log, kLogInfo, "TCP connected\n");
        TcpSetSendTimeout(socket.get(), kClientSendLimitMs);
        writeRequest(works, socket.get(), host, port, key);

        SocketSource source(socket.get(), *works.sys.clock);
        const int64_t deadline = works.sys.clock->monotonicMs() + kResponseLimitMs;
        StreamReader reader(source, [&works, deadline] {
            return works.running != 0 && works.sys.clock->monotonicMs() < deadline;
        });
        if (!readResponse(works, reader, accept)) {
            if (works.running == 0) return;
            // Closed before the pause, which can last a minute, so the wrong peer's connection is
            // not held meanwhile.
            socket.reset();
            LogPrintf(log, kLogError,
                      "%s port %d is not the server: wrong handshake answer, retry in %d s",
                      host.c_str(), port, pauseMs / 1000);
            retryLater();
            continue;
        }
        if (works.running == 0) return;
        DeleteErrore(works, kFaultWebSocket);
        pauseMs = kRetryMs;
        {
            // Made before logIn sets wsConnected, so the send queue has its writer by the time a
            // sender sees the link.
            LinkWriter writer(works, socket.get());  // gone before the socket closes
            logIn(works, socket.get());
            receiveFrames(works, reader);
        }

        works.wsConnected = 0;
        LogPrintf(log, kLogError, "reconnecting");
        // release() gives up ownership, so that UniqueFd does not close the descriptor a second
        // time.
        CloseLink(works, socket.release());
        works.sys.clock->sleepMs(100);
    }
}
