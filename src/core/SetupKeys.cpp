#include "core/SetupKeys.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <type_traits>

#include "core/SetupRecord.h"
#include "core/Works.h"

namespace {

using K = SetupKey;
namespace p = setup_pos;

// The works value of a row: a field of the record (&Works::field) or a process-wide value.
template <auto Field, class W>
auto& valueOf(W& works) {
    if constexpr (std::is_member_object_pointer_v<decltype(Field)>) {
        return works.*Field;
    } else {
        return *Field;
    }
}

uint8_t digitOf(char c) {
    return static_cast<uint8_t>(c - '0');
}

char digitChar(int value) {
    return static_cast<char>('0' + value);
}

// Scaled settings are stored in whole tenths or hundredths; rounding keeps a value such as
// 60.1 from drifting to 600 on every save.
std::string scaledText(double value, double factor) {
    return std::to_string(std::lround(value * factor));
}

// A row's works default and who puts it back.
struct InWorks {
    const char* value = nullptr;
    K::Restore restore = K::WithRecordDefaults;
};

// The place and defaults of a row; the builders below add its conversions.
constexpr SetupKey row(const char* name, K::Kind kind, int position, int width,
                       const char* setupDefault, InWorks inWorks) {
    SetupKey key{.name = name, .kind = kind, .position = position, .width = width};
    key.setupDefault = setupDefault;
    key.worksDefault = inWorks.value;
    key.restore = inWorks.restore;
    return key;
}

// A flag kept in the record, which may also set other characters of it.
constexpr SetupKey flag(const char* name, int position, const char* setupDefault = nullptr,
                        void (*apply)(Works&, char) = nullptr, const char* allowed = "01") {
    SetupKey key = row(name, K::Flag, position, 1, setupDefault, {});
    key.allowed = allowed;
    key.applyFlag = apply;
    return key;
}

// A flag that is a value of works.
constexpr SetupKey flag(const char* name, int position, const char* allowed,
                        const char* setupDefault, InWorks inWorks, void (*apply)(Works&, char),
                        std::string (*toRecord)(const Works&)) {
    SetupKey key = row(name, K::Flag, position, 1, setupDefault, inWorks);
    key.allowed = allowed;
    key.applyFlag = apply;
    key.toRecord = toRecord;
    return key;
}

// One digit of the file as a number in works, saved back as that digit.
template <auto Field>
constexpr SetupKey digit(const char* name, int position, const char* allowed,
                         const char* setupDefault, InWorks inWorks) {
    return flag(
        name, position, allowed, setupDefault, inWorks,
        [](Works& w, char c) { valueOf<Field>(w) = digitOf(c); },
        [](const Works& w) { return std::string(1, digitChar(valueOf<Field>(w).load())); });
}

// A text kept in the record, which apply may copy into works.
constexpr SetupKey text(const char* name, int position, int width, const char* setupDefault,
                        InWorks inWorks = {}, void (*apply)(Works&, std::string_view) = nullptr) {
    SetupKey key = row(name, K::Text, position, width, setupDefault, inWorks);
    key.applyText = apply;
    return key;
}

// A decimal number of the file.
constexpr SetupKey number(const char* name, int position, int width, const char* setupDefault,
                          InWorks inWorks, void (*apply)(Works&, int32_t),
                          std::string (*toRecord)(const Works&) = nullptr,
                          int32_t (*fromWorks)(const Works&) = nullptr) {
    SetupKey key = row(name, K::Number, position, width, setupDefault, inWorks);
    key.applyNumber = apply;
    key.toRecord = toRecord;
    key.fromWorks = fromWorks;
    return key;
}

// A number row that refuses the values it cannot take.
constexpr SetupKey allowing(SetupKey key, bool (*allowed)(int32_t)) {
    key.numberAllowed = allowed;
    return key;
}

// A packet of at least one block of 240 frames, whose raw form still fits the link's 16-bit
// frame (68 x 240 x 4 bytes and its head): a multiplier of 0 or less left the unit spinning on
// failed encodes or aborting at every start. Which of these Opus takes is the coders' check.
bool multiplierAllowed(int32_t v) {
    return v >= 1 && v <= 68;
}

// The same number in works, saved back as decimal text.
template <auto Field>
constexpr SetupKey integer(const char* name, int position, int width, const char* setupDefault,
                           InWorks inWorks) {
    return number(
        name, position, width, setupDefault, inWorks,
        [](Works& w, int32_t v) { valueOf<Field>(w) = v; },
        [](const Works& w) { return std::to_string(valueOf<Field>(w).load()); });
}

// A number in units of 1/Factor, a fraction in works.
template <auto Field, int Factor>
constexpr SetupKey fraction(const char* name, int position, int width, const char* setupDefault,
                            InWorks inWorks) {
    return number(
        name, position, width, setupDefault, inWorks,
        [](Works& w, int32_t v) {
            using Value = typename std::remove_cvref_t<decltype(valueOf<Field>(w))>::value_type;
            valueOf<Field>(w) = static_cast<Value>(v) / static_cast<Value>(Factor);
        },
        [](const Works& w) { return scaledText(valueOf<Field>(w).load(), Factor); });
}

// A number written from works instead of from the record.
template <auto Field>
constexpr SetupKey wholeFromWorks(const char* name, int position, int width,
                                  const char* setupDefault, InWorks inWorks) {
    return number(
        name, position, width, setupDefault, inWorks,
        [](Works& w, int32_t v) { valueOf<Field>(w) = v; }, nullptr,
        [](const Works& w) { return static_cast<int32_t>(valueOf<Field>(w).load()); });
}

constexpr K::Restore kAtRead = K::AtSetupRead;

// Per row: key, position in the record, [allowed characters,] [width,] default in the record
// (nullptr: what the record starts with) and, for a setting kept in works, its default there
// as the file would give it. Several record defaults differ from the works ones: the works
// values are the ones in force, and a write saves those.
constexpr SetupKey kKeys[] = {
    flag("EnableKeyb", p::EnableKeyb),
    flag("EnableSpi", p::EnableSpi, "0"),
    flag("EnableTouch", p::EnableTouch, "0"),
    flag("DelayedTouch", p::DelayedTouch, "0"),
    flag("EnableGPIO", p::EnableGPIO),
    flag("EnableRead", p::EnableRead, "0"),
    flag("EnableWrite", p::EnableWrite, "0"),
    flag("EnableCAT", p::EnableCAT, "0"),
    flag("EnableLinear", p::EnableLinear),
    flag("EnableTime", p::EnableTime),
    flag("WebSocket", p::WebSocket, "1", nullptr, "012"),
    text("Pitch", p::Pitch, 10, "2500"),
    text("Quality", p::Quality, 4, "100"),
    text("AudioIn", p::AudioIn, 20, "hw:1"),
    number("InChannels", p::InChannels, 2, "1", {"1", kAtRead},
           [](Works& w, int32_t v) { w.inChannels = v; }),
    wholeFromWorks<&Works::AudioCompress>("AudioCompress", p::AudioCompress, 10, "64000", {"0"}),
    // In works, the frames of a multiplier of 1.
    allowing(number("Multiplier", p::Multiplier, 3, "2", {"1"},
                    [](Works& w, int32_t v) { w.audioFrames = v * 240; }),
             multiplierAllowed),
    text("AudioOut", p::AudioOut, 20, "hw:1"),
    text("Server", p::Server, 16, "127.0.0.1", {"127.0.0.1", kAtRead},
         [](Works& w, std::string_view v) { w.serverHost.set(v); }),
    wholeFromWorks<&Works::TcpPort>("TcpPort", -1, 0, nullptr, {"6666"}),
    text("CatPort", p::CatPort, 13, "/dev/ttyUSB0"),
    text("SerPort", p::SerPort, 13, "/dev/ttyUSB1"),
    text("LinPort", p::LinPort, 13, "/dev/ttyAMA0"),
    flag(
        "NumAntenna", p::NumAntenna, "123", "1", {"1"},
        [](Works& w, char c) { w.antenna = static_cast<int32_t>(c - '1'); },
        [](const Works& w) { return std::string(1, static_cast<char>(w.antenna + '1')); }),
    digit<&Works::EnablePwrPeak>("EnablePwrPeak", p::EnablePwrPeak, "01", "0", {"0", kAtRead}),
    digit<&Works::TempMode>("TempMode", p::TempMode, "01", "0", {"0", kAtRead}),
    digit<&Works::FreqSensIn>("FreqSensIn", p::FreqSensIn, "0123456789", "0", {"0"}),
    integer<&Works::FreqPeriodTime>("FreqPeriodTime", p::FreqPeriodTime, 5, "10", {"10"}),
    digit<&Works::Attenuator>("Attenuator", p::Attenuator, "0123", "0", {"0"}),
    digit<&Works::AttenuatorTune>("AttenuatorTune", p::AttenuatorTune, "0123", "0", {"0"}),
    fraction<&Works::SWRescAutoTune, 100>("SWRescAutoTune", p::SWRescAutoTune, 6, "0",
                                          {"0", kAtRead}),
    digit<&Works::ViewTimeStr>("ViewTimeStr", p::ViewTimeStr, "01", "0", {"0"}),
    digit<&Works::ViewTemp>("ViewTemp", p::ViewTemp, "01", "0", {"0"}),
    fraction<&Works::MaxTemperature, 10>("MaxTemperature", p::MaxTemperature, 6, "600", {"600"}),
    fraction<&Works::MaxTemperature2, 10>("MaxTemperature2", p::MaxTemperature2, 6, nullptr,
                                          {"800"}),
    digit<&Works::AutoTuneMaxCicli>("AutoTuneMaxCicli", p::AutoTuneMaxCicli, "01234", "0",
                                    {"0", kAtRead}),
    digit<&Works::PowerUnits>("PowerUnits", p::PowerUnits, "01", "0", {"0"}),
    digit<&Works::SaveScreenIdx>("SaveScreenIdx", p::SaveScreenIdx, "01234", "0", {"0"}),
    flag(
        "AutoTuneMode", p::AutoTuneMode, "01", "0", {"0", kAtRead},
        // Only the enable bit: the other bits belong to a search and the transceiver link.
        [](Works& w, char c) {
            if (digitOf(c) & 1) {
                w.tuneFlags.fetch_or(kTuneFlagEnabled);
            } else {
                w.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagEnabled));
            }
        },
        [](const Works& w) { return std::string(1, digitChar(w.tuneFlags & kTuneFlagEnabled)); }),
    flag("EnableFFT", p::EnableFFT, "0",
         [](Works& w, char c) { w.setup->set(p::SpectrumSource, c); }),
    wholeFromWorks<&Works::Divide>("Divide", p::Divide, 3, nullptr, {"0", kAtRead}),
    integer<&Works::MaxTempAllowed>("MaxTempAllowed", p::MaxTempAllowed, 6, "700", {"60"}),
    integer<&Works::PSpar1>("PSpar1", p::PSpar1, 6, "3", {"1"}),
    integer<&Works::PSpar2>("PSpar2", p::PSpar2, 6, "150", {"1000"}),
    digit<&Works::Isteresi1>("Isteresi1", p::Isteresi1, "0123456789", nullptr, {"1"}),
    digit<&Works::Isteresi2>("Isteresi2", p::Isteresi2, "0123456789", nullptr, {"1"}),
    integer<&Works::PSpar3>("PSpar3", p::PSpar3, 6, "900", {"0"}),
    integer<&Works::PSpar4>("PSpar4", p::PSpar4, 6, "100", {"0"}),
    number(
        "OffsetPlot", p::OffsetPlot, 6, "0", {"0"},
        // Whole tenths only: 15 gives 1 dB.
        [](Works& w, int32_t v) { w.OffsetPlot = static_cast<double>(v / 10); },
        [](const Works& w) { return scaledText(w.OffsetPlot, 10); }),
    text("CatSerialPort", p::CatSerialPort, 13, "/dev/ttyUSB1"),
    number(
        "TUNEenabled", p::TUNEenabled, 4, "0", {"0"},
        [](Works& w, int32_t v) { w.TUNEenabled = static_cast<uint8_t>(v & 0xFF); },
        [](const Works& w) { return std::to_string(w.TUNEenabled); }),
    integer<&Works::NumBanco>("NumBanco", p::NumBanco, 4, "1", {"1"}),
    integer<&Works::GMpar1>("GMpar1", p::GMpar1, 6, "2", {"2"}),
    integer<&Works::GMpar2>("GMpar2", p::GMpar2, 6, "100", {"100"}),
    integer<&fattoremedia>("Peak_media", p::Peak_media, 6, "2", {"2"}),
    fraction<&PeakDecrement, 10>("Peak_ValDec", p::Peak_ValDec, 6, "10", {"10"}),
    integer<&PeakDecrementTime>("Peak_TimeDec", p::Peak_TimeDec, 6, "1", {"1"}),
    integer<&TimerPeakSec>("Peak_Time", p::Peak_Time, 6, "3000", {"3000"}),
    integer<&Works::MAXbank>("MAXbank", p::MAXbank, 4, "20", {"20"}),
    fraction<&TIME_LONG_PRESS, 10>("BTN_longpress_Time", p::BTN_longpress_Time, 6, "5", {"5"}),
    digit<&Works::EnableDebug>("EnableDebug", p::EnableDebug, "01", nullptr, {"0"}),
    flag("Enable1600", p::Enable1600, nullptr,
         [](Works& w, char) { w.setup->set(p::SpectrumSource, '1'); }),
    digit<&Works::EnableLOGTemp>("EnableLOGTemp", p::EnableLOGTemp, "01", nullptr, {"0"}),
};

static_assert(std::size(kKeys) == 63, "setup.txt has 63 keys");
}  // namespace

std::span<const SetupKey> SetupKeys() {
    return kKeys;
}

const SetupKey* SetupKeyAt(int position) {
    for (const SetupKey& key : kKeys) {
        if (key.position >= 0 && key.position == position) return &key;
    }
    return nullptr;
}

std::string SettingText(const SetupRecord& setup, int position) {
    const SetupKey* key = SetupKeyAt(position);
    return key != nullptr ? setup.text(key->position, key->width) : std::string();
}

void RestoreWorksDefaults(Works& works, SetupKey::Restore restore) {
    for (const SetupKey& key : kKeys) {
        if (key.restore == restore) RestoreWorksDefault(works, key);
    }
}

void RestoreWorksDefault(Works& works, const SetupKey& key) {
    if (key.worksDefault == nullptr) return;
    const std::string_view value(key.worksDefault);
    int32_t number = 0;
    if (key.applyFlag != nullptr) key.applyFlag(works, value.front());
    if (key.applyText != nullptr) key.applyText(works, value);
    if (key.applyNumber != nullptr && ScanDecimal(value, number)) key.applyNumber(works, number);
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
