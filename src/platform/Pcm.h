#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

// One ALSA sound device, opened in blocking mode and closed exactly once. Every call answers as
// ALSA does: 0 or a count on success, a negative error number on failure (errorText says it).
class Pcm {
  public:
    enum class Stream { kCapture, kPlayback };

    ~Pcm();
    Pcm(const Pcm&) = delete;
    Pcm& operator=(const Pcm&) = delete;

    // Opens name for the stream; out stays empty on failure.
    static int open(const std::string& name, Stream stream, std::unique_ptr<Pcm>& out);
    static std::string errorText(int error);

    // The hardware parameters, in the order a device is configured; allocate first, free last.
    int allocateParams();
    int anyParams();
    int setResample(bool allow);
    int setAccessInterleaved();
    int setFormat(int format);
    int setRateNear(unsigned& rate);
    int setChannels(unsigned channels);
    int applyParams();
    void freeParams();

    int prepare();
    int start();
    int drop();
    int drain();
    int reset();
    // Frames the device can take (playback) or holds (capture) now.
    long avail();
    // Waits at most timeoutMs for the device to be ready: 1 ready, 0 time-out, < 0 error.
    int wait(int timeoutMs);
    long readFrames(void* frames, unsigned long count);
    long writeFrames(const void* frames, unsigned long count);

  private:
    explicit Pcm(void* handle) : handle_(handle) {}
    void* handle_;            // snd_pcm_t
    void* params_ = nullptr;  // snd_pcm_hw_params_t
};
