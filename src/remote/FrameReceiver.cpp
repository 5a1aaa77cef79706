#include "remote/Frames.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "core/Works.h"

namespace {

// Zero bytes that always follow the largest frame, for the text handling.
constexpr size_t kZeroTail = 8;
// Bytes of a frame too large for the buffer are skipped in pieces of this size.
constexpr size_t kSkipPiece = 4096;

}  // namespace

FrameReceiver::FrameReceiver(size_t capacity)
    : capacity_(std::max(capacity, kBaseReceiveBuffer)), buffer_(capacity_ + kZeroTail, 0) {}

size_t FrameReceiver::CapacityFor(const Works& works) {
    const int64_t frames = works.audioFrames.load();
    const int64_t rawAudio = frames > 0 ? frames * 4 + 10 : 0;
    return static_cast<size_t>(
        std::clamp<int64_t>(rawAudio, kBaseReceiveBuffer, kLargest16BitFrame));
}

Received FrameReceiver::failed(Works& works, StreamReader& reader, Side side, const char* step,
                               bool withSixth) {
    Log& log = *works.sys.log;
    const char letter = side == Side::kServer ? 'a' : 'A';
    LogPrintf(log, kLogInfo, "TCP read Error %s%c %d", step, letter, reader.error());
    if (withSixth) LogPrintf(log, kLogInfo, "TCP read Error 6%c %d", letter, reader.error());
    return Received::kDrop;
}

Received FrameReceiver::receive(Works& works, StreamReader& reader, Side side, Frame& frame) {
    Log& log = *works.sys.log;
    std::memset(buffer_.data(), 0, used_);
    used_ = 0;
    uint8_t* b = buffer_.data();

    // The two header bytes, then the rest of the first four if the frame has that many: a
    // binary frame of length 0 or 1 is shorter, and its neighbour's bytes stay unread.
    ReadEnd end = reader.read(b, 2);
    const bool isText = b[0] == kFrameText;
    const uint8_t n = b[1];
    const bool tiny = end == ReadEnd::kDone && !isText && n < 2;
    if (end == ReadEnd::kDone) end = reader.read(b + 2, tiny ? n : 2);
    if (end == ReadEnd::kStopped) return Received::kStopped;
    if (end == ReadEnd::kFailed) {
        const char letter = side == Side::kServer ? 'a' : 'A';
        LogPrintf(log, kLogInfo, "TCP read Error 1%c %d", letter, reader.error());
        LogPrintf(log, kLogInfo, "TCP read Error 2%c %d", letter, reader.error());
        return Received::kDrop;
    }

    frame = Frame{};
    frame.kind = b[0];
    frame.lengthByte = n;
    frame.bytes = b;
    // Bytes of the whole frame, in 64 bits: a 32-bit length near its top plus the header must
    // not wrap on the 32-bit board and slip under the buffer check.
    uint64_t total = 0;
    size_t payloadAt = 0;
    const char* step = "3";
    if (tiny) {
        total = 2u + n;
        payloadAt = 2;
    } else if (n <= kShortMax) {
        total = isText ? n + 6u : n + 2u;
        payloadAt = isText ? 6 : 2;
    } else if (n == kLength16) {
        total = readBigEndian(b + 2, 2) + 4u;
        payloadAt = 4;
        frame.form = FrameForm::k16Bit;
        step = "4";
    } else {
        const ReadEnd more = reader.read(b + 4, 2);
        if (more == ReadEnd::kStopped) return Received::kStopped;
        if (more == ReadEnd::kFailed) return failed(works, reader, side, "1", true);
        const uint32_t m = readBigEndian(b + 2, 4);
        total = std::max<uint64_t>(m, 2) + 4u;
        payloadAt = 6;
        frame.form = FrameForm::k32Bit;
        step = "5";
    }
    const size_t have = frame.form == FrameForm::k32Bit ? 6 : (tiny ? 2u + n : 4);

    if (total > kLargest16BitFrame) {
        // Nothing on this link is that large: the framing is lost or the peer is not ours.
        LogPrintf(log, kLogError,
                  "frame of %" PRIu64
                  " bytes announced: larger than any frame of the link, "
                  "connection dropped",
                  total);
        used_ = have;
        return Received::kDrop;
    }
    if (total > capacity_) {
        LogPrintf(log, kLogError,
                  "frame of %" PRIu64 " bytes discarded: larger than the %zu-byte buffer", total,
                  capacity_);
        used_ = have;
        for (uint64_t left = total - have; left > 0;) {
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, kSkipPiece));
            end = reader.read(nullptr, piece);
            if (end == ReadEnd::kStopped) return Received::kStopped;
            if (end == ReadEnd::kFailed) return failed(works, reader, side, step, true);
            left -= piece;
        }
        if (side == Side::kServer && isText) {
            LogPrintf(log, kLogError, "wrong message length: is %d instead of %" PRIu64, n & 0x7F,
                      total - 6);
            return Received::kDrop;
        }
        return Received::kDiscarded;
    }

    const size_t size = static_cast<size_t>(total);  // within the buffer from here on
    end = reader.read(b + have, size - have);
    used_ = size;
    if (end == ReadEnd::kStopped) return Received::kStopped;
    if (end == ReadEnd::kFailed) return failed(works, reader, side, step, true);

    frame.size = size;
    frame.payload = b + payloadAt;
    frame.payloadSize = size - payloadAt;

    if (side == Side::kServer && isText) {
        const int l = n & 0x7F;
        const int readAfterFour = static_cast<int>(size) - 4;
        if (readAfterFour - 2 != l) {
            LogPrintf(log, kLogError, "wrong message length: is %d instead of %d", l,
                      readAfterFour - 2);
            return Received::kDrop;
        }
        uint8_t* text = b + 6;
        for (int i = 0; i < l; ++i)
            text[i] ^= b[2 + i % 4];
        frame.payload = text;
        frame.payloadSize = static_cast<size_t>(l);
    }
    return Received::kFrame;
}
