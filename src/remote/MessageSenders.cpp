/*
 * Builds the outgoing messages of the link. Short ones are put together in stack buffers and
 * written through WriteFrame, while spectra, screens and audio are built in vectors and moved into
 * QueueMessage. Spectra and screens share SendChunked, where each chunk repeats the total and adds
 * its own offset, so a chunk tells by itself where its data belongs. The screen sender takes no
 * argument and works on the record stored by RememberFbWorks, so until that has run it sends
 * nothing.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/SetupRecord.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "remote/Compress.h"
#include "remote/Frames.h"
#include "remote/Messages.h"

namespace {

// Bytes ahead of the data in a chunk: 4 of frame header, 2 of tag, 4 of total and 4 of offset; 14
// + 512 gives kChunkFrame.
constexpr size_t kChunkHead = 14;
std::atomic<Works*> fbWorks{nullptr};

void sendShort(Works& works, const char* tag, const uint8_t* body, int length) {
    // A zero or negative length becomes an empty body: the message still goes, with its tag alone.
    const size_t n = std::min<size_t>(length > 0 ? static_cast<size_t>(length) : 0, kShortBodyMax);
    uint8_t frame[kShortMax + 2];
    WriteFrame(works, frame, BuildShortBinary(frame, tag, body, n));
}

}  // namespace

void sendWebSockSerParFrame(Works& works, const uint8_t* body, int length) {
    sendShort(works, "PA", body, length);
}

void sendWebSockStatusFrame(Works& works, const char* body, int length) {
    sendShort(works, "ST", reinterpret_cast<const uint8_t*>(body), length);
}

void sendWebSockCatFrame(Works& works, const uint8_t* body, int length) {
    // The loop below runs at least once, so without this check an empty body would go out as an
    // empty CAT message.
    if (length <= 0) return;
    // A CAT message longer than one short message goes as several, in order; the peer writes
    // each to its CAT port as it comes, so the port sees the message whole.
    int at = 0;
    do {
        const int piece = std::min(length - at, static_cast<int>(kShortBodyMax));
        sendShort(works, "CA", body + at, piece);
        at += piece;
    } while (at < length);
}

void sendWebSockSerFrame(Works& works, const uint8_t* body, int length) {
    sendShort(works, "SC", body, length);
}

void sendWebSockEventFrame(Works& works, int x, int y) {
    char text[kShortMax + 1];
    // Five digits each, zero padded: x = 12 and y = 345 give "XY0001200345". snprintf returns the
    // untruncated length, or a negative value on error, hence the clamp below.
    const int n = std::snprintf(text, sizeof text, "XY%05d%05d", x, y);
    uint8_t frame[kShortMax + 6];
    WriteFrame(works, frame,
               BuildText(frame, reinterpret_cast<const uint8_t*>(text),
                         static_cast<size_t>(std::clamp(n, 0, static_cast<int>(kShortMax)))));
}

void SendChunked(Works& works, std::string_view tag, const uint8_t* bytes, int total) {
    if (works.wsConnected != 1 || total <= 0) return;
    // The whole transfer is one message of the send queue: it reaches the peer whole or, when
    // the peer falls behind, is let go whole.
    const size_t chunks = (static_cast<size_t>(total) + kChunkData - 1) / kChunkData;
    // The chunk count is rounded up: a total of 1300 gives 3 chunks, 1578 bytes in all, at offsets
    // 0, 512 and 1024, the last with 276 data bytes.
    std::vector<uint8_t> transfer(chunks * kChunkFrame);
    for (size_t i = 0; i < chunks; ++i) {
        uint8_t* chunk = transfer.data() + i * kChunkFrame;
        const int offset = static_cast<int>(i) * kChunkData;
        chunk[0] = kFrameBinary;
        chunk[1] = kLength16;
        // Counts what follows the 4 header bytes, 522, and stays the same for a partly filled last
        // chunk.
        putBigEndian(chunk + 2, kChunkFrame - 4, 2);
        // The tag must have at least two characters, as both are read unchecked.
        chunk[4] = static_cast<uint8_t>(tag[0]);
        chunk[5] = static_cast<uint8_t>(tag[1]);
        putBigEndian(chunk + 6, static_cast<uint32_t>(total), 4);
        putBigEndian(chunk + 10, static_cast<uint32_t>(offset), 4);
        // The last chunk's bytes past the total stay zeros.
        const int n = std::min(kChunkData, total - offset);
        std::memcpy(chunk + kChunkHead, bytes + offset, static_cast<size_t>(n));
    }
    QueueMessage(works, tag == "FB" ? SendKind::kScreen : SendKind::kSpectrum, std::move(transfer));
}

void sendWebSockSerSpectrFrame(Works& works, const uint8_t* bytes, int total) {
    SendChunked(works, "SP", bytes, total);
}

void RememberFbWorks(Works* works) {
    fbWorks = works;
}

void sendWebSockFbFrame() {
    Works* works = fbWorks.load();
    if (works == nullptr || works->fb == nullptr || !works->setup->is(setup_pos::WebSocket, '1'))
        return;
    Framebuffer& fb = *works->fb;
    std::vector<uint8_t> picture(fb.memSize);
    // Starts as the room in picture. A raw screen is sent at this full size, a compressed one at
    // the size held here after Compress.
    unsigned size = fb.memSize;
    if (works->fbJpegQuality == 0) {
        std::memcpy(picture.data(), fb.screen, fb.memSize);
    } else if (!Compress(*works, picture.data(), size)) {
        return;
    }
    SendChunked(*works, "FB", picture.data(), static_cast<int>(size));
}

ssize_t SendAudioMessage(Works& works, const uint8_t* payload, int length) {
    // The 16-bit length field covers tag, count and payload, so the payload may have at most 65529
    // bytes.
    if (works.wsConnected != 1 || length < 0 || length + 6 > 0xFFFF) return -1;
    std::vector<uint8_t> frame(static_cast<size_t>(length) + 10);
    frame[0] = kFrameBinary;
    frame[1] = kLength16;
    putBigEndian(&frame[2], static_cast<uint32_t>(length + 6), 2);
    frame[4] = 'S';
    frame[5] = 'O';
    putBigEndian(&frame[6], static_cast<uint32_t>(length), 4);
    if (length > 0) std::memcpy(&frame[10], payload, static_cast<size_t>(length));
    const ssize_t rc = QueueMessage(works, SendKind::kAudio, std::move(frame));
    // Success is the whole frame's size: a payload of 960 bytes must give 970. Other results are
    // logged and still returned to the caller.
    if (rc != length + 10) {
        LogPrintf(*works.sys.log, kLogError, "rc(%d) != length+10(%d)", static_cast<int>(rc),
                  length + 10);
    }
    return rc;
}
