/*
 * Wraps an ALSA PCM handle and its hardware parameter block, both kept as void pointers so that
 * the header needs no ALSA types. A device is opened, then a parameter block is allocated, filled,
 * narrowed by the setters and applied. The setters work on that block alone; the device takes the
 * settings in applyParams.
 */
#include "platform/Pcm.h"

#include <alsa/asoundlib.h>

namespace {

snd_pcm_t* pcmOf(void* handle) {
    return static_cast<snd_pcm_t*>(handle);
}

snd_pcm_hw_params_t* paramsOf(void* params) {
    return static_cast<snd_pcm_hw_params_t*>(params);
}

}  // namespace

// The handle needs no null check, since open constructs a Pcm only after ALSA has returned one.
Pcm::~Pcm() {
    freeParams();
    snd_pcm_close(pcmOf(handle_));
}

int Pcm::open(const std::string& name, Stream stream, std::unique_ptr<Pcm>& out) {
    // Drops the caller's previous device first, so it is closed before the new open, even when
    // that open then fails.
    out.reset();
    snd_pcm_t* handle = nullptr;
    const int rc = snd_pcm_open(
        &handle, name.c_str(),
        stream == Stream::kCapture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0);
    if (rc < 0) return rc;
    out.reset(new Pcm(handle));
    return 0;
}

std::string Pcm::errorText(int error) {
    return snd_strerror(error);
}

// A second call keeps the existing block with its settings and reports success.
int Pcm::allocateParams() {
    if (params_ != nullptr) return 0;
    snd_pcm_hw_params_t* params = nullptr;
    const int rc = snd_pcm_hw_params_malloc(&params);
    if (rc >= 0) params_ = params;
    return rc;
}

// Fills the block with every configuration the device supports, so it must come before the
// setters. Like them it answers -EINVAL while no block is allocated.
int Pcm::anyParams() {
    return params_ == nullptr ? -EINVAL : snd_pcm_hw_params_any(pcmOf(handle_), paramsOf(params_));
}

int Pcm::setResample(bool allow) {
    return params_ == nullptr
               ? -EINVAL
               : snd_pcm_hw_params_set_rate_resample(pcmOf(handle_), paramsOf(params_), allow);
}

int Pcm::setAccessInterleaved() {
    return params_ == nullptr ? -EINVAL
                              : snd_pcm_hw_params_set_access(pcmOf(handle_), paramsOf(params_),
                                                             SND_PCM_ACCESS_RW_INTERLEAVED);
}

int Pcm::setFormat(int format) {
    return params_ == nullptr ? -EINVAL
                              : snd_pcm_hw_params_set_format(pcmOf(handle_), paramsOf(params_),
                                                             static_cast<snd_pcm_format_t>(format));
}

// ALSA writes the rate it settled on back into rate, which may differ from the one asked for.
int Pcm::setRateNear(unsigned& rate) {
    return params_ == nullptr
               ? -EINVAL
               : snd_pcm_hw_params_set_rate_near(pcmOf(handle_), paramsOf(params_), &rate, nullptr);
}

int Pcm::setChannels(unsigned channels) {
    return params_ == nullptr
               ? -EINVAL
               : snd_pcm_hw_params_set_channels(pcmOf(handle_), paramsOf(params_), channels);
}

int Pcm::applyParams() {
    return params_ == nullptr ? -EINVAL : snd_pcm_hw_params(pcmOf(handle_), paramsOf(params_));
}

void Pcm::freeParams() {
    if (params_ != nullptr) snd_pcm_hw_params_free(paramsOf(params_));
    // Cleared so that a repeated call, or the destructor after an explicit free, does not free the
    // block twice.
    params_ = nullptr;
}

int Pcm::prepare() {
    return snd_pcm_prepare(pcmOf(handle_));
}

int Pcm::start() {
    return snd_pcm_start(pcmOf(handle_));
}

// Stops at once and discards pending frames, whereas drain lets the queued playback finish.
int Pcm::drop() {
    return snd_pcm_drop(pcmOf(handle_));
}

int Pcm::drain() {
    return snd_pcm_drain(pcmOf(handle_));
}

int Pcm::reset() {
    return snd_pcm_reset(pcmOf(handle_));
}

long Pcm::avail() {
    return snd_pcm_avail_update(pcmOf(handle_));
}

int Pcm::wait(int timeoutMs) {
    return snd_pcm_wait(pcmOf(handle_), timeoutMs);
}

long Pcm::readFrames(void* frames, unsigned long count) {
    return snd_pcm_readi(pcmOf(handle_), frames, count);
}

long Pcm::writeFrames(const void* frames, unsigned long count) {
    return snd_pcm_writei(pcmOf(handle_), frames, count);
}
