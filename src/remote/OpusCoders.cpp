/*
 * Creates the encoder and decoder as a pair, held in local variables until both exist, so a failed
 * attempt stores neither in the record. AudioCompress has two uses here: it is the bitrate given
 * to the encoder, and each failure path sets it to 0.
 */
#include "remote/OpusCoders.h"

#include <opus.h>

#include "core/Works.h"

namespace {

// A packet is one Opus frame: 2.5, 5, 10, 20, 40 or 60 ms at 48 kHz.
bool opusFrameSize(int32_t frames) {
    // At 48 kHz, 960 frames are 20 ms and pass; 1024 match no entry and are refused.
    for (const int32_t size : {120, 240, 480, 960, 1920, 2880})
        if (frames == size) return true;
    return false;
}

}  // namespace

void CreateOpusCoders(Works& works) {
    Log& log = *works.sys.log;
    if (!opusFrameSize(works.audioFrames)) {
        LogPrintf(log, kLogError, "no encoder for packets of %d frames: the audio goes as raw PCM",
                  works.audioFrames.load());
        works.AudioCompress = 0;
        return;
    }
    int error = OPUS_OK;
    OpusEncoder* encoder = opus_encoder_create(works.audioRate, 2, OPUS_APPLICATION_AUDIO, &error);
    if (error != OPUS_OK || encoder == nullptr) {
        LogPrintf(log, kLogError, "failed to create an encoder: %s", opus_strerror(error));
        works.AudioCompress = 0;
        return;
    }
    error = opus_encoder_ctl(encoder, OPUS_SET_BITRATE(works.AudioCompress.load()));
    if (error != OPUS_OK) {
        LogPrintf(log, kLogError, "failed to set bitrate: %s", opus_strerror(error));
        // The encoder is still known only to this function, so it must be freed before returning.
        opus_encoder_destroy(encoder);
        works.AudioCompress = 0;
        return;
    }
    OpusDecoder* decoder = opus_decoder_create(works.audioRate, 2, &error);
    if (error != OPUS_OK || decoder == nullptr) {
        LogPrintf(log, kLogError, "failed to create decoder: %s", opus_strerror(error));
        // Without a decoder the pair is useless: the encoder goes too.
        opus_encoder_destroy(encoder);
        works.AudioCompress = 0;
        return;
    }
    works.opusEnc = encoder;
    works.opusDec = decoder;
}

void DestroyOpusCoders(Works& works) {
    if (works.opusEnc != nullptr) opus_encoder_destroy(works.opusEnc);
    if (works.opusDec != nullptr) opus_decoder_destroy(works.opusDec);
    // Cleared pointers make a second call do nothing and let a later create start afresh.
    works.opusEnc = nullptr;
    works.opusDec = nullptr;
}
