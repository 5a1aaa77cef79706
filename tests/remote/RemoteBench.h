#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Works.h"
#include "remote/Frames.h"
#include "remote/LinkWriter.h"
#include "remote/Messages.h"
#include "remote/StreamReader.h"

// A logged-in link whose far end the test holds: whatever the station's senders write can be
// read back with drain(). The link is taken down again when the bench goes.
class CapturedLink {
  public:
    explicit CapturedLink(Works& works) : works_(works) {
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_);
        works_.wsFD = fds_[0];
        writer_ = std::make_unique<LinkWriter>(works_, fds_[0]);
        works_.wsConnected = 1;
        // The far end reads all the time, so that a large transfer never fills the socket.
        reader_ = std::thread([this] {
            pollfd wait{fds_[1], POLLIN, 0};
            while (!stop_) {
                if (::poll(&wait, 1, 20) <= 0) continue;
                uint8_t chunk[65536];
                const ssize_t n = ::read(fds_[1], chunk, sizeof chunk);
                if (n <= 0) return;
                std::lock_guard lock(mutex_);
                bytes_.insert(bytes_.end(), chunk, chunk + n);
            }
        });
    }
    ~CapturedLink() {
        writer_.reset();
        works_.wsConnected = 0;
        works_.wsFD = 0;
        stop_ = true;
        reader_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // Everything written so far (the senders have returned, so it is all on its way).
    std::vector<uint8_t> drain() {
        for (int i = 0; i < 500 && !works_.wsSendQueue.idle(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        size_t seen = SIZE_MAX;
        for (;;) {  // until the far end has read nothing new for a while
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard lock(mutex_);
            if (bytes_.size() == seen) return std::exchange(bytes_, {});
            seen = bytes_.size();
        }
    }

  private:
    Works& works_;
    int fds_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
    std::thread reader_;
    std::unique_ptr<LinkWriter> writer_;  // the connection's writer, as the link has one
};

// The frames of a byte stream, each as its own bytes.
inline std::vector<std::vector<uint8_t>> SplitFrames(Works& works,
                                                     const std::vector<uint8_t>& bytes) {
    BufferSource source(bytes.data(), bytes.size());
    StreamReader reader(source, nullptr);
    FrameReceiver receiver(kLargest16BitFrame);
    std::vector<std::vector<uint8_t>> frames;
    Frame frame;
    while (receiver.receive(works, reader, Side::kClient, frame) == Received::kFrame)
        frames.emplace_back(frame.bytes, frame.bytes + frame.size);
    return frames;
}

// Hands every frame of a byte stream to one end's handlers, as its receiving thread does;
// areas are the thread's receive areas, kept from one call to the next when given.
inline void Deliver(Works& works, Side side, const std::vector<uint8_t>& bytes,
                    ChunkAreas* kept = nullptr) {
    BufferSource source(bytes.data(), bytes.size());
    StreamReader reader(source, nullptr);
    FrameReceiver receiver(FrameReceiver::CapacityFor(works));
    ChunkAreas own;
    ChunkAreas& areas = kept != nullptr ? *kept : own;
    Frame frame;
    for (;;) {
        const Received got = receiver.receive(works, reader, side, frame);
        if (got == Received::kDiscarded) continue;
        if (got != Received::kFrame) return;
        if (side == Side::kServer) {
            HandleServerMessage(works, frame, areas);
        } else {
            HandleClientMessage(works, frame, areas);
        }
    }
}

inline std::vector<uint8_t> ShortMessage(const char* tag, const std::string& body) {
    std::vector<uint8_t> frame(body.size() + 4);
    BuildShortBinary(frame.data(), tag, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    return frame;
}
