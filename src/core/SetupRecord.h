#pragma once

#include <array>
#include <atomic>
#include <string>
#include <string_view>

// The 285 characters of settings at fixed positions. Threads test their run flags here while
// the panel changes them, so every character is read and written whole.
class SetupRecord {
  public:
    static constexpr int kSize = 285;

    char at(int position) const { return chars_[position].load(std::memory_order_relaxed); }
    void set(int position, char value) { chars_[position].store(value, std::memory_order_relaxed); }
    bool is(int position, char value) const { return at(position) == value; }

    // The text stored at position, up to its NUL or the end of its width.
    std::string text(int position, int width) const;
    // Stores text cut to width - 1 characters and NUL-terminated within the width.
    void setText(int position, int width, std::string_view text);
    void clear();

  private:
    std::array<std::atomic<char>, kSize> chars_{};
};

// Positions of the settings in the record.
namespace setup_pos {
constexpr int EnableKeyb = 0, EnableSpi = 1, EnableTouch = 2, DelayedTouch = 3, EnableRead = 4,
              EnableWrite = 5, EnableCAT = 6, SerialLink = 7, EnableLinear = 8, EnableTime = 9,
              EnableGPIO = 10, WebSocket = 11, Pitch = 12, Quality = 22, AudioIn = 26,
              EnableFFT = 46, SpectrumSource = 47, Enable1600 = 48, Divide = 49, InChannels = 52,
              AudioCompress = 54, Multiplier = 64, AudioOut = 67, Server = 87, CatPort = 103,
              SerPort = 116, LinPort = 129, NumAntenna = 142, EnablePwrPeak = 143, TempMode = 144,
              FreqSensIn = 145, FreqPeriodTime = 146, Attenuator = 151, AttenuatorTune = 152,
              SWRescAutoTune = 153, ViewTimeStr = 159, ViewTemp = 160, MaxTemperature = 161,
              MaxTemperature2 = 167, AutoTuneMaxCicli = 173, PowerUnits = 174, SaveScreenIdx = 175,
              AutoTuneMode = 176, MaxTempAllowed = 177, PSpar1 = 183, PSpar2 = 189, PSpar3 = 195,
              PSpar4 = 201, Isteresi1 = 207, Isteresi2 = 208, OffsetPlot = 209, CatSerialPoll = 215,
              CatSerialPort = 216, TUNEenabled = 229, NumBanco = 233, GMpar1 = 237, GMpar2 = 243,
              Peak_media = 249, Peak_ValDec = 255, Peak_TimeDec = 261, Peak_Time = 267,
              MAXbank = 273, BTN_longpress_Time = 277, EnableDebug = 283, EnableLOGTemp = 284;
}  // namespace setup_pos
