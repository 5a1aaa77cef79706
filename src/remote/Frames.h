#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "remote/SendQueue.h"
#include "remote/StreamReader.h"

struct Works;

// The link's own frame format: a kind byte, a length byte and, by the length byte, a short
// form (binary bare, text behind a 4-byte mask key), a 16-bit or a 32-bit length.
constexpr uint8_t kFrameText = 0x81;
constexpr uint8_t kFrameBinary = 0x82;
constexpr uint8_t kShortMax = 125;
constexpr uint8_t kLength16 = 126;
constexpr size_t kShortBodyMax = kShortMax - 2;  // body bytes of a short binary message

// Lengths and offsets travel most significant byte first.
inline uint32_t readBigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}
inline void putBigEndian(uint8_t* p, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = static_cast<uint8_t>(value);
}

// The receive buffer of a peer of the old kind; every frame the link's senders make except the
// raw audio frames fits it.
constexpr size_t kBaseReceiveBuffer = 1024;
// The largest frame the 16-bit form can describe.
constexpr size_t kLargest16BitFrame = 0xFFFF + 4;

enum class FrameForm { kShort, k16Bit, k32Bit };

// One received frame inside the receiver's buffer.
struct Frame {
    uint8_t kind = 0;
    uint8_t lengthByte = 0;
    FrameForm form = FrameForm::kShort;
    const uint8_t* bytes = nullptr;    // the whole frame, followed by zero bytes
    size_t size = 0;                   // bytes of the frame
    const uint8_t* payload = nullptr;  // binary: tag and body; text: the (unmasked) text
    size_t payloadSize = 0;

    bool text() const { return kind == kFrameText; }
    bool hasTag(std::string_view tag) const {
        return payloadSize >= 2 && payload[0] == tag[0] && payload[1] == tag[1];
    }
    const uint8_t* body() const { return payload + 2; }
    size_t bodySize() const { return payloadSize >= 2 ? payloadSize - 2 : 0; }
};

enum class Side { kServer, kClient };

enum class Received {
    kFrame,      // a complete frame to hand on
    kDiscarded,  // a frame too large for the buffer was read and dropped (logged)
    kDrop,       // the connection is to be dropped (logged)
    kStopped,    // the reader's wait ended it
};

// The receive procedure of both ends, with one buffer sized for the largest frame that a peer
// of this system sends with the given audio packet size; larger frames are read and
// discarded, so nothing is ever written past the buffer.
class FrameReceiver {
  public:
    explicit FrameReceiver(size_t capacity);
    // The buffer a station's own settings call for: raw audio packets of audioFrames stereo
    // frames are the largest frames of the link.
    static size_t CapacityFor(const Works& works);
    size_t capacity() const { return capacity_; }

    Received receive(Works& works, StreamReader& reader, Side side, Frame& frame);

  private:
    Received failed(Works& works, StreamReader& reader, Side side, const char* step,
                    bool withSixth);

    size_t capacity_;
    std::vector<uint8_t> buffer_;
    size_t used_ = 0;
};

// Frame building.
// A short binary message: 0x82, n + 2, tag, body (n at most kShortBodyMax).
size_t BuildShortBinary(uint8_t* out, std::string_view tag, const uint8_t* body, size_t n);
// A short text frame with the mask key 0, 0, 0, 0 (n at most kShortMax): n + 6 bytes.
size_t BuildText(uint8_t* out, const uint8_t* text, size_t n);

// The writing rule of every sender: nothing unless a peer is logged in; a 10 us pause; the
// whole message (one frame, or every frame of one transfer) handed under wsSendMut to the
// connection's send queue, which its writer drains. Never waits on the peer. Returns the
// message's size when the queue took it, -1 when nothing goes.
ssize_t WriteFrame(Works& works, const uint8_t* frame, size_t size,
                   SendKind kind = SendKind::kKept);
ssize_t QueueMessage(Works& works, SendKind kind, std::vector<uint8_t> message);
// Ends the connection: senders stop first, and the close happens under wsSendMut so that no
// frame can go to a closed or reused descriptor.
int CloseLink(Works& works, int fd);  // the close's result
