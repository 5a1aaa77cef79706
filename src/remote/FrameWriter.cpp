/*
 * Lays out short frames in a caller's buffer and puts finished messages on the current
 * connection's send queue. WriteFrame copies its bytes into a vector and passes them to
 * QueueMessage, which shares wsConnected, wsFD and wsSendMut with CloseLink. Because queueing and
 * closing both hold that mutex, a message cannot enter the queue while the descriptor is being
 * closed.
 */
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Works.h"
#include "platform/TcpSocket.h"
#include "remote/Frames.h"

size_t BuildShortBinary(uint8_t* out, std::string_view tag, const uint8_t* body, size_t n) {
    out[0] = kFrameBinary;
    // Counts the two tag bytes but not the header: a 10-byte body gives 12 here and a 14-byte
    // frame.
    out[1] = static_cast<uint8_t>(n + 2);
    out[2] = static_cast<uint8_t>(tag[0]);
    out[3] = static_cast<uint8_t>(tag[1]);
    if (n > 0) std::memcpy(out + 4, body, n);
    return n + 4;
}

size_t BuildText(uint8_t* out, const uint8_t* text, size_t n) {
    out[0] = kFrameText;
    out[1] = static_cast<uint8_t>(n);
    std::memset(out + 2, 0, 4);  // the mask key: the text travels in clear
    if (n > 0) std::memcpy(out + 6, text, n);
    return n + 6;
}

ssize_t WriteFrame(Works& works, const uint8_t* frame, size_t size, SendKind kind) {
    if (works.wsConnected != 1) return -1;
    return QueueMessage(works, kind, std::vector<uint8_t>(frame, frame + size));
}

ssize_t QueueMessage(Works& works, SendKind kind, std::vector<uint8_t> message) {
    if (works.wsConnected != 1) return -1;
    works.sys.clock->sleepUs(10);
    std::unique_lock<std::mutex> lock(*works.wsSendMut, std::defer_lock);
    try {
        lock.lock();
    } catch (const std::system_error&) {
        LogPrintf(*works.sys.log, kLogError, "mutex cannot be locked");
        return -1;
    }
    // Tested again under the lock: a connection closed meanwhile, or the next one before its
    // login, gets nothing.
    if (works.wsConnected != 1 || works.wsFD <= 0) return -1;
    // Taken before the move, which may leave the vector empty.
    const auto size = static_cast<ssize_t>(message.size());
    return works.wsSendQueue.tryPush(kind, std::move(message)) ? size : -1;
}

int CloseLink(Works& works, int fd) {
    works.wsConnected = 0;
    std::lock_guard<std::mutex> lock(*works.wsSendMut);
    // A wsFD that already names another connection is left alone.
    if (works.wsFD == fd) works.wsFD = 0;
    return fd > 0 ? TcpClose(fd) : 0;
}
