#include "remote/LinkWriter.h"

#include <cerrno>

#include "core/Works.h"
#include "platform/TcpSocket.h"
#include "platform/ThreadName.h"
#include "remote/SendQueue.h"

LinkWriter::LinkWriter(Works& works, int fd) : works_(works), fd_(fd) {
    works_.wsSendQueue.open();
    thread_ = std::thread([this] { run(); });
}

LinkWriter::~LinkWriter() {
    works_.wsConnected = 0;
    stop_ = true;
    works_.wsSendQueue.close();
    thread_.join();
    const uint64_t dropped = works_.wsSendQueue.dropped();
    if (dropped > 0)
        LogPrintf(*works_.sys.log, kLogInfo,
                  "%llu audio, spectrum or screen messages dropped for a slow peer",
                  static_cast<unsigned long long>(dropped));
}

void LinkWriter::run() {
    SetThisThreadName("wsWriter");
    SendMessage message;
    while (!stop_ && works_.wsSendQueue.waitPop(message)) {
        const bool written = writeWhole(message.bytes.data(), message.bytes.size());
        works_.wsSendQueue.finished();
        if (!written) return;
    }
    if (!stop_ && works_.wsSendQueue.overrun()) {
        LogPrintf(*works_.sys.log, kLogError,
                  "send queue full of frames the peer must get, peer dropped");
        endConnection();
    }
}

bool LinkWriter::writeWhole(const uint8_t* bytes, size_t size) {
    size_t done = 0;
    int idleWaits = 0;  // waits in a row in which the peer took nothing
    while (done < size) {
        if (stop_) return false;
        const ssize_t n = TcpWriteSome(fd_, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            idleWaits = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            LogPrintf(*works_.sys.log, kLogError, "send to peer failed, error %d, peer dropped",
                      errno);
            endConnection();
            return false;
        }
        if (idleWaits * kWriterWaitMs >= kPeerStallLimitMs) {
            LogPrintf(*works_.sys.log, kLogError, "peer accepted nothing for %d ms, peer dropped",
                      kPeerStallLimitMs);
            endConnection();
            return false;
        }
        // Counted whatever the wait says: a wait that ends at once without room for a byte is
        // no progress either, so the limit holds even then.
        TcpWaitWritable(fd_, kWriterWaitMs);
        ++idleWaits;
    }
    return true;
}

void LinkWriter::endConnection() {
    // Senders stop first; the shutdown wakes the receiving thread, whose read then ends the
    // connection the usual way. The socket itself stays open until its owner closes it.
    ended_ = true;
    works_.wsConnected = 0;
    works_.wsSendQueue.close();
    TcpShutdown(fd_);
}
