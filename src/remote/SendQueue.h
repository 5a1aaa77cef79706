#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// What a queued message is, for the choice of what to let go when the peer falls behind.
// Audio, spectrum and screen are streams: a newer one replaces what an old one said, so the
// oldest go first. Everything else (status, parameters, CAT, serial, events) carries a state
// or a command that must not vanish.
enum class SendKind : uint8_t { kKept, kAudio, kSpectrum, kScreen };

// A message: one frame, or every frame of one chunked transfer, which goes or is let go whole,
// so that the peer never shows half a screen.
struct SendMessage {
    SendKind kind = SendKind::kKept;
    std::vector<uint8_t> bytes;
};

// The whole frames that the station's senders hand to the link, waiting for the connection's
// writer. A push never waits on the peer: when the bytes would pass the bound, the oldest
// droppable messages go first; a kept message that still does not fit marks the queue as
// overrun, which ends the connection (a peer that never got it would act on a wrong state).
class SendQueue {
  public:
    // About a third of a second of the link's heaviest traffic (raw audio and spectrum).
    static constexpr size_t kDefaultBound = 64 * 1024;

    explicit SendQueue(size_t boundBytes = kDefaultBound) : bound_(boundBytes) {}

    // A new connection: empty and taking messages.
    void open();
    // No more messages; what is queued is let go, and a waiting writer wakes.
    void close();

    // False when the message was not taken (closed, or kept and no room for it).
    bool tryPush(SendKind kind, std::vector<uint8_t> bytes);

    // The writer's side: waits for the next message; false once the queue is closed or
    // overrun. The message counts as in flight until finished().
    bool waitPop(SendMessage& out);
    void finished();

    // Nothing queued and nothing in flight.
    bool idle() const;
    bool overrun() const;
    size_t queuedBytes() const;
    // Messages let go to make room since the last open().
    uint64_t dropped() const;

  private:
    static bool droppable(SendKind kind) { return kind != SendKind::kKept; }
    // Lets the oldest droppable message go; false when there is none.
    bool dropOldestDroppable();

    const size_t bound_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SendMessage> messages_;
    size_t bytes_ = 0;
    size_t droppableCount_ = 0;
    uint64_t dropped_ = 0;
    bool open_ = false;
    bool overrun_ = false;
    bool inFlight_ = false;
};
