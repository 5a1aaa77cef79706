#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimPeer.h"
#include "sim/trx/TrxFrames.h"

class Log;

// The station transceiver at the far end of the serial link's pseudo-terminal. It streams
// parameter frames (alternately for VFO A and B) and 1024-bin spectrum frames, and obeys
// "RX;" and "TU120;TX2;": the tuning carrier sets its transmit bit and drives the amplifier
// through onDrive. Every call is safe while the thread runs.
class TrxController : public SimPeer {
  public:
    explicit TrxController(Log* traffic = nullptr);
    ~TrxController() override;

    // Called with the carrier's power in watts when the carrier starts (and 0 when it ends).
    void onDrive(std::function<void(float)> drive);
    void setTuneWatts(float watts);

    // Script.
    void setFrequency(int32_t hz);  // of the active VFO
    void setVfoFrequency(int vfo, int32_t hz);
    void setActiveVfo(int vfo);
    void setAnRequest(bool on);  // byte 11 bit 5 of the parameter frames
    void withRadio(const std::function<void(TrxRadio&)>& change);
    void setStreaming(bool streaming);
    void setIntervals(int parameterMs, int spectrumMs);
    void sendGarbage(size_t count);  // bytes above 14 and a few false starts, before the next frame
    void sendRaw(const std::vector<uint8_t>& bytes);

    // What happened.
    TrxRadio radio() const;
    bool streaming() const;
    std::vector<std::string> commands() const;  // each command up to and with its ';'
    int framesSent() const { return framesSent_.load(); }

  private:
    void beforeStart() override;
    void run() override;
    void command(const std::string& text);
    void emitDue(std::chrono::steady_clock::time_point now);
    // How long the thread may sleep on its line before something is due.
    int msToNextFrame(std::chrono::steady_clock::time_point now) const;

    Log* traffic_;
    std::atomic<int> framesSent_{0};

    mutable std::mutex mutex_;
    TrxRadio radio_;
    bool streaming_ = true;
    int parameterMs_ = 100, spectrumMs_ = 100;
    float tuneWatts_ = 0.5f;  // a low carrier: a few watts out of the amplifier while it tunes
    std::function<void(float)> drive_;
    std::vector<std::string> commands_;
    std::vector<uint8_t> outgoing_;  // scripted bytes, written before the next frame
    std::string pending_;
    int nextVfo_ = 0;
    uint32_t spectrumSeed_ = 0;
    std::chrono::steady_clock::time_point lastParameters_, lastSpectrum_;
};
