#include <opus.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/Works.h"
#include "remote/Audio.h"
#include "remote/RepeatedLines.h"

namespace {

// The packet into playBuf: raw PCM as it came, or Opus decoded; a packet Opus cannot decode
// becomes one packet of silence. The frame count to play, 0 when nothing was stored.
long storePacket(Works& works, const uint8_t* payload, int length) {
    if (works.playBuf == nullptr) return 0;
    uint8_t* out = works.playBuf.get();
    const int frames = works.audioFrames;
    if (works.AudioCompress == 0 || works.opusDec == nullptr) {
        const size_t n = std::min(static_cast<size_t>(std::max(length, 0)), works.playBufSize);
        std::memcpy(out, payload, n);
        // Only what was stored is played: a longer packet is cut to the buffer.
        return static_cast<long>(n / 4);
    }
    const size_t room = std::min(static_cast<size_t>(frames) * 4, works.playBufSize);
    std::vector<opus_int16> decoded(static_cast<size_t>(frames) * 2);
    const int got = opus_decode(works.opusDec, payload, length, decoded.data(), frames, 0);
    if (got < 0) {
        std::memset(out, 0, room);
        return static_cast<long>(room / 4);
    }
    for (size_t i = 0; i < static_cast<size_t>(got) * 2 && 2 * i + 1 < room; ++i) {
        const auto sample = static_cast<uint16_t>(decoded[i]);
        out[2 * i] = static_cast<uint8_t>(sample & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    return std::min(static_cast<long>(got), static_cast<long>(room / 4));
}

}  // namespace

bool PlayAudioFrame(Works& works, bool server, const uint8_t* payload, int length) {
    Log& log = *works.sys.log;
    if (server && SayRepeated(works, "JOX, SO 01")) LogPrintf(log, kLogInfo, "JOX, SO 01");
    std::lock_guard<std::mutex> lock(works.audioMut);
    const long frames = storePacket(works, payload, length);
    if (server && SayRepeated(works, "JOX, SO 03")) LogPrintf(log, kLogInfo, "JOX, SO 03");
    if (works.playPcm == nullptr) return true;
    Pcm& pcm = *works.playPcm;

    AudioLatency& latency = server ? works.serverLatency : works.clientLatency;
    if (!AudioLatencyAllows(latency, pcm.avail())) {
        // Too much has queued up: everything queued goes, this packet too.
        pcm.reset();
        AudioLatencyReset(latency);
        return true;
    }
    if (works.playReady != 1 || works.playBuf == nullptr || frames <= 0) return true;
    const uint8_t* samples = works.playBuf.get();
    long rc = pcm.writeFrames(samples, static_cast<unsigned long>(frames));
    if (rc == frames) return true;
    if (SayRepeated(works, "write to output audio interface failed"))
        LogPrintf(log, kLogError, "write to output audio interface failed %d (%d - %s)\n",
                  static_cast<int>(frames), static_cast<int>(rc),
                  Pcm::errorText(static_cast<int>(rc)).c_str());
    if (rc == -EPIPE) {
        // An underrun: the device starts again and the packet is played once more, on both
        // ends: dropping it lost 10 ms of audio at every underrun of the operator's unit.
        pcm.prepare();
        pcm.writeFrames(samples, static_cast<unsigned long>(frames));
        return true;
    }
    // On the client any other failure costs the connection, which is made again.
    return server || rc >= 0;
}
