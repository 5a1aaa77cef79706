#include "core/SetupKeys.h"

#include <cctype>
#include <climits>
#include <string>

#include "core/SetupRecord.h"
#include "core/Works.h"

namespace {

using K = SetupKey;
namespace p = setup_pos;

uint8_t digit(char c) {
    return static_cast<uint8_t>(c - '0');
}

SetupKey flag(const char* name, int position, const char* allowed = nullptr,
              void (*apply)(Works&, char) = nullptr) {
    return {name, K::Flag, position, 1, allowed, apply, nullptr, nullptr, nullptr};
}

SetupKey text(const char* name, int position, int width,
              void (*apply)(Works&, std::string_view) = nullptr) {
    return {name, K::Text, position, width, nullptr, nullptr, nullptr, apply, nullptr};
}

SetupKey number(const char* name, int position, int width, void (*apply)(Works&, int32_t),
                int32_t (*fromWorks)(const Works&) = nullptr) {
    return {name, K::Number, position, width, nullptr, nullptr, apply, nullptr, fromWorks};
}

const SetupKey kKeys[] = {
    flag("EnableKeyb", p::EnableKeyb),
    flag("EnableSpi", p::EnableSpi),
    flag("EnableTouch", p::EnableTouch),
    flag("DelayedTouch", p::DelayedTouch),
    flag("EnableGPIO", p::EnableGPIO),
    flag("EnableRead", p::EnableRead),
    flag("EnableWrite", p::EnableWrite),
    flag("EnableCAT", p::EnableCAT),
    flag("EnableLinear", p::EnableLinear),
    flag("EnableTime", p::EnableTime),
    flag("WebSocket", p::WebSocket),
    text("Pitch", p::Pitch, 10),
    text("Quality", p::Quality, 4),
    text("AudioIn", p::AudioIn, 20),
    number("InChannels", p::InChannels, 2, [](Works& w, int32_t v) { w.inChannels = v; }),
    number(
        "AudioCompress", p::AudioCompress, 10, [](Works& w, int32_t v) { w.AudioCompress = v; },
        [](const Works& w) { return w.AudioCompress.load(); }),
    number("Multiplier", p::Multiplier, 3,
           [](Works& w, int32_t v) {
               // A multiplier whose frame count does not fit is no setting at all.
               if (v > INT32_MIN / 240 && v < INT32_MAX / 240) w.audioFrames = v * 240;
           }),
    text("AudioOut", p::AudioOut, 20),
    text("Server", p::Server, 16, [](Works& w, std::string_view v) { w.serverHost.set(v); }),
    number(
        "TcpPort", -1, 0, [](Works& w, int32_t v) { w.TcpPort = static_cast<uint16_t>(v); },
        [](const Works& w) { return static_cast<int32_t>(w.TcpPort.load()); }),
    text("CatPort", p::CatPort, 13),
    text("SerPort", p::SerPort, 13),
    text("LinPort", p::LinPort, 13),
    flag("NumAntenna", p::NumAntenna, "123",
         [](Works& w, char c) { w.antenna = static_cast<int32_t>(c - '1'); }),
    flag("EnablePwrPeak", p::EnablePwrPeak, nullptr,
         [](Works& w, char c) { w.EnablePwrPeak = digit(c); }),
    flag("TempMode", p::TempMode, nullptr, [](Works& w, char c) { w.TempMode = digit(c); }),
    flag("FreqSensIn", p::FreqSensIn, nullptr, [](Works& w, char c) { w.FreqSensIn = digit(c); }),
    number("FreqPeriodTime", p::FreqPeriodTime, 5,
           [](Works& w, int32_t v) { w.FreqPeriodTime = v; }),
    flag("Attenuator", p::Attenuator, "0123", [](Works& w, char c) { w.Attenuator = digit(c); }),
    flag("AttenuatorTune", p::AttenuatorTune, "0123",
         [](Works& w, char c) { w.AttenuatorTune = digit(c); }),
    number("SWRescAutoTune", p::SWRescAutoTune, 6,
           [](Works& w, int32_t v) { w.SWRescAutoTune = static_cast<float>(v) / 100.0f; }),
    flag("ViewTimeStr", p::ViewTimeStr, nullptr,
         [](Works& w, char c) { w.ViewTimeStr = digit(c); }),
    flag("ViewTemp", p::ViewTemp, nullptr, [](Works& w, char c) { w.ViewTemp = digit(c); }),
    number("MaxTemperature", p::MaxTemperature, 6,
           [](Works& w, int32_t v) { w.MaxTemperature = static_cast<float>(v) / 10.0f; }),
    number("MaxTemperature2", p::MaxTemperature2, 6,
           [](Works& w, int32_t v) { w.MaxTemperature2 = static_cast<float>(v) / 10.0f; }),
    flag("AutoTuneMaxCicli", p::AutoTuneMaxCicli, "01234",
         [](Works& w, char c) { w.AutoTuneMaxCicli = digit(c); }),
    flag("PowerUnits", p::PowerUnits, nullptr, [](Works& w, char c) { w.PowerUnits = digit(c); }),
    flag("SaveScreenIdx", p::SaveScreenIdx, "01234",
         [](Works& w, char c) { w.SaveScreenIdx = digit(c); }),
    flag("AutoTuneMode", p::AutoTuneMode, nullptr,
         // Only the enable bit: the other bits belong to a search and the transceiver link.
         [](Works& w, char c) {
             if (digit(c) & 1) {
                 w.tuneFlags.fetch_or(kTuneFlagEnabled);
             } else {
                 w.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagEnabled));
             }
         }),
    flag("EnableFFT", p::EnableFFT, nullptr,
         [](Works& w, char c) { w.setup->set(p::SpectrumSource, c); }),
    number(
        "Divide", p::Divide, 3, [](Works& w, int32_t v) { w.Divide = v; },
        [](const Works& w) { return w.Divide.load(); }),
    number("MaxTempAllowed", p::MaxTempAllowed, 6,
           [](Works& w, int32_t v) { w.MaxTempAllowed = v; }),
    number("PSpar1", p::PSpar1, 6, [](Works& w, int32_t v) { w.PSpar1 = v; }),
    number("PSpar2", p::PSpar2, 6, [](Works& w, int32_t v) { w.PSpar2 = v; }),
    flag("Isteresi1", p::Isteresi1, "0123456789", [](Works& w, char c) { w.Isteresi1 = digit(c); }),
    flag("Isteresi2", p::Isteresi2, "0123456789", [](Works& w, char c) { w.Isteresi2 = digit(c); }),
    number("PSpar3", p::PSpar3, 6, [](Works& w, int32_t v) { w.PSpar3 = v; }),
    number("PSpar4", p::PSpar4, 6, [](Works& w, int32_t v) { w.PSpar4 = v; }),
    // Whole tenths only: 15 gives 1 dB.
    number("OffsetPlot", p::OffsetPlot, 6,
           [](Works& w, int32_t v) { w.OffsetPlot = static_cast<double>(v / 10); }),
    text("CatSerialPort", p::CatSerialPort, 13),
    number("TUNEenabled", p::TUNEenabled, 4,
           [](Works& w, int32_t v) { w.TUNEenabled = static_cast<uint8_t>(v & 0xFF); }),
    number("NumBanco", p::NumBanco, 4, [](Works& w, int32_t v) { w.NumBanco = v; }),
    number("GMpar1", p::GMpar1, 6, [](Works& w, int32_t v) { w.GMpar1 = v; }),
    number("GMpar2", p::GMpar2, 6, [](Works& w, int32_t v) { w.GMpar2 = v; }),
    number("Peak_media", p::Peak_media, 6, [](Works&, int32_t v) { fattoremedia = v; }),
    number("Peak_ValDec", p::Peak_ValDec, 6, [](Works&, int32_t v) { PeakDecrement = v / 10.0; }),
    number("Peak_TimeDec", p::Peak_TimeDec, 6, [](Works&, int32_t v) { PeakDecrementTime = v; }),
    number("Peak_Time", p::Peak_Time, 6, [](Works&, int32_t v) { TimerPeakSec = v; }),
    number("MAXbank", p::MAXbank, 4, [](Works& w, int32_t v) { w.MAXbank = v; }),
    number("BTN_longpress_Time", p::BTN_longpress_Time, 6,
           [](Works&, int32_t v) { TIME_LONG_PRESS = v / 10.0; }),
    flag("EnableDebug", p::EnableDebug, nullptr,
         [](Works& w, char c) { w.EnableDebug = digit(c); }),
    flag("Enable1600", p::Enable1600, nullptr,
         [](Works& w, char) { w.setup->set(p::SpectrumSource, '1'); }),
    flag("EnableLOGTemp", p::EnableLOGTemp, nullptr,
         [](Works& w, char c) { w.EnableLOGTemp = digit(c); }),
};

static_assert(std::size(kKeys) == 63, "setup.txt has 63 keys");
}  // namespace

std::span<const SetupKey> SetupKeys() {
    return kKeys;
}

bool ScanDecimal(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    long long magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 1LL + INT32_MAX) return false;  // beyond 32 bits: no number at all
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}
