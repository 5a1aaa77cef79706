#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

struct Works;

// A peer that has taken no byte for this long while frames wait for it is dropped. Counted in
// waits of one slice on the socket, which are real waits whatever the station's clock.
constexpr int kPeerStallLimitMs = 5000;
constexpr int kWriterWaitMs = 100;

// The one writer of a connection's socket once the peer is logged in: it drains the
// station's send queue (works.wsSendQueue) into the socket, each message whole, with waits of
// at most one slice, so that no station thread ever waits on the peer. A peer that takes
// nothing for kPeerStallLimitMs, or a write error, ends the connection: senders stop and the
// socket is shut down, which ends the receiving thread's read.
//
// Made by the thread that owns the socket, after the handshake and before the login; gone
// before the socket is closed. Ending it stops the senders (wsConnected 0), lets go what is
// queued and joins the thread within one slice.
class LinkWriter {
  public:
    LinkWriter(Works& works, int fd);
    ~LinkWriter();
    LinkWriter(const LinkWriter&) = delete;
    LinkWriter& operator=(const LinkWriter&) = delete;

    // True once the writer ended the connection; its receiving loop is to drop it then, even
    // while the peer still sends.
    bool ended() const { return ended_; }

  private:
    void run();
    // False when the connection is to end (stall, error or stop).
    bool writeWhole(const uint8_t* bytes, size_t size);
    void endConnection();

    Works& works_;
    const int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};
