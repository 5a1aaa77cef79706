#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/SetupRecord.h"
#include "core/Works.h"
#include "display/Fb.h"
#include "links/Cat.h"
#include "links/Serial.h"
#include "remote/Compress.h"
#include "remote/Frames.h"
#include "remote/Messages.h"
#include "remote/RepeatedLines.h"

namespace {

constexpr size_t kBodyArea = 200;

void wrongType(Works& works, const Frame& frame) {
    LogPrintf(*works.sys.log, kLogError, "wrong message type: %x", frame.kind);
}

void jox(Works& works, const char* tag) {
    const std::string line = std::string("JOX, ") + tag;
    if (SayRepeated(works, line))
        LogAndErrPrintf(*works.sys.log, kLogInfo, ErrEnd::Newline, "%s", line.c_str());
}

void toStatus(Works& works, const Frame& frame) {
    works.statusCmd.set(std::string_view(reinterpret_cast<const char*>(frame.body()),
                                         std::strlen(reinterpret_cast<const char*>(frame.body()))));
    ++works.statusRecords;
    dispStat(works);
}

// A body to the transceiver's serial port; false when the write failed. While the link holds
// no port (not started, or ended by a bank or interface change or a failed line) the body is
// dropped and the connection stays.
bool toSerialPort(Works& works, const Frame& frame) {
    if (frame.bodySize() == 0) return true;  // nothing to write; a write of 0 is no failure
    uint8_t area[kBodyArea] = {};
    const size_t n = std::min(frame.bodySize(), kBodyArea);
    std::memcpy(area, frame.body(), n);
    const ssize_t rc = WriteTrxPort(works, area, n);
    return rc == kTrxPortClosed || rc > 0;
}

ssize_t toCatPort(const Frame& frame, Works& works) {
    if (frame.bodySize() == 0) return 1;  // nothing to write: the bridge goes on
    uint8_t area[kBodyArea] = {};
    const size_t n = std::min(frame.bodySize(), kBodyArea);
    std::memcpy(area, frame.body(), n);
    return WriteCatPort(works, area, n);
}

// One chunk of a transfer into area; true when it is the last one. A chunk too short to hold
// its head is not one.
bool receiveChunk(const Frame& frame, uint8_t* area, size_t areaSize, uint32_t& total) {
    if (frame.payloadSize < 10) return false;
    const uint8_t* p = frame.payload;
    total = readBigEndian(p + 2, 4);
    const uint32_t offset = readBigEndian(p + 6, 4);
    const int64_t carried = static_cast<int64_t>(frame.payloadSize) - 10;
    int64_t n = std::min<int64_t>({kChunkData, static_cast<int64_t>(total) - offset, carried});
    // Nothing lands outside the area, whatever the totals and offsets say.
    if (offset >= areaSize) n = 0;
    n = std::min<int64_t>(n, static_cast<int64_t>(areaSize) - offset);
    if (n > 0) std::memcpy(area + offset, p + 10, static_cast<size_t>(n));
    return static_cast<int64_t>(offset) >= static_cast<int64_t>(total) - kChunkData;
}

void screenChunk(Works& works, const Frame& frame) {
    jox(works, "FB");
    Framebuffer* fb = works.fb;
    if (fb == nullptr || fb->back == nullptr) return;
    std::vector<uint8_t> jpeg;
    {
        // The pictures are the refresh's too: the screen arrives between two of its frames, and
        // its next frame copies them whole, since they were written past the engine.
        std::lock_guard frames(works.drawMut);
        uint32_t total = 0;
        const bool complete = receiveChunk(frame, fb->back, fb->memSize, total);
        fbBackChanged(fb);
        fbPicturesTouched(fb);
        if (!complete) return;
        if (total == fb->memSize) {
            std::memcpy(fb->draw, fb->back, fb->memSize);
            fbRealize(fb);
            return;
        }
        jpeg.assign(fb->back, fb->back + std::min<size_t>(total, fb->memSize));
    }
    // Decoding takes a good part of a frame: the refresh does not wait for it.
    std::vector<uint8_t> picture;
    const bool decoded = DecodeScreen(jpeg.data(), jpeg.size(), fb->width, fb->height, picture);
    std::lock_guard frames(works.drawMut);
    if (decoded)
        std::memcpy(fb->draw, picture.data(), std::min<size_t>(picture.size(), fb->memSize));
    fbRealize(fb);
}

void spectrumChunk(Works& works, const Frame& frame, ChunkAreas& areas) {
    uint32_t total = 0;
    if (!receiveChunk(frame, areas.spectrum, sizeof areas.spectrum, total)) return;
    storeFFT(works, static_cast<int>(std::min<uint32_t>(total, sizeof areas.spectrum)),
             areas.spectrum);
}

// The server plays only once its playback is configured; a client whose playback fails drops
// the connection.
Handled audio(Works& works, const Frame& frame, bool server) {
    if (!works.setup->is(setup_pos::EnableWrite, '1')) return Handled::kKeep;
    if (server && works.playReady != 1) return Handled::kKeep;
    if (works.remoteCalls.playAudioFrame == nullptr || frame.payloadSize < 6) return Handled::kKeep;
    const uint32_t length = readBigEndian(frame.payload + 2, 4);
    const size_t carried = frame.payloadSize - 6;
    const bool kept = works.remoteCalls.playAudioFrame(
        works, server, frame.payload + 6, static_cast<int>(std::min<size_t>(length, carried)));
    return kept || server ? Handled::kKeep : Handled::kDrop;
}

}  // namespace

Handled HandleServerMessage(Works& works, const Frame& frame, ChunkAreas&) {
    Log& log = *works.sys.log;
    if (frame.form == FrameForm::kShort && frame.kind == kFrameBinary) {
        if (frame.hasTag("CA")) {
            jox(works, "CA");
            const ssize_t rc = toCatPort(frame, works);
            if (rc == kCatPortClosed) return Handled::kKeep;
            if (rc <= 0) {
                LogPrintf(log, kLogInfo, "TCP read Error 7a %d", errno);
                ExitCAT(works);
                return Handled::kDrop;
            }
        } else if (frame.hasTag("ST")) {
            jox(works, "ST");
            toStatus(works, frame);
        } else if (frame.hasTag("SC")) {
            jox(works, "SC");
            if (!toSerialPort(works, frame)) {
                LogPrintf(log, kLogInfo, "TCP read Error 7a %d", errno);
                return Handled::kDrop;
            }
        } else if (frame.hasTag("PA")) {
            if (SayRepeated(works, "S BUFFER WEB SERVER"))
                ErrPrintf(log, "S BUFFER WEB SERVER : %s\n",
                          reinterpret_cast<const char*>(frame.bytes));
            jox(works, "PA");
            if (!toSerialPort(works, frame)) {
                LogPrintf(log, kLogInfo, "TCP read Error 8a %d", errno);
                return Handled::kDrop;
            }
        } else {
            wrongType(works, frame);
        }
        return Handled::kKeep;
    }
    if (frame.form == FrameForm::k16Bit && frame.kind == kFrameBinary) {
        if (frame.hasTag("SP")) return Handled::kKeep;
        if (frame.hasTag("FB")) {
            screenChunk(works, frame);
        } else if (frame.hasTag("SO")) {
            audio(works, frame, true);  // the server keeps its connection
        } else {
            wrongType(works, frame);
        }
        return Handled::kKeep;
    }
    wrongType(works, frame);
    return Handled::kKeep;
}

Handled HandleClientMessage(Works& works, const Frame& frame, ChunkAreas& areas) {
    if (frame.text()) {
        // The client acts on no text; a short one is reported, a longer one is let be.
        if (frame.form == FrameForm::kShort) wrongType(works, frame);
        return Handled::kKeep;
    }
    if (frame.form == FrameForm::kShort && frame.kind == kFrameBinary) {
        if (frame.hasTag("CA")) {
            toCatPort(frame, works);
        } else if (frame.hasTag("ST")) {
            toStatus(works, frame);
        } else if (frame.hasTag("PA")) {
            storeParameters(works, static_cast<int>(frame.bodySize()), frame.body());
        } else {
            wrongType(works, frame);
        }
        return Handled::kKeep;
    }
    if (frame.form == FrameForm::k16Bit && frame.kind == kFrameBinary) {
        if (frame.hasTag("SP")) {
            spectrumChunk(works, frame, areas);
        } else if (frame.hasTag("FB")) {
            screenChunk(works, frame);
        } else if (frame.hasTag("SO")) {
            return audio(works, frame, false);
        } else {
            wrongType(works, frame);
        }
        return Handled::kKeep;
    }
    wrongType(works, frame);
    return Handled::kKeep;
}
