#include "core/Setup.h"

#include <cmath>
#include <iterator>
#include <string>

#include "core/PassPhrase.h"
#include "core/SettingsFolder.h"
#include "core/SetupKeys.h"
#include "core/SetupRecord.h"
#include "core/Works.h"
#include "platform/Files.h"

namespace {

namespace p = setup_pos;

constexpr const char* kSetupPath = "/opt/set/setup.txt";
// Lines are read as by a 100-byte line buffer: longer lines arrive in pieces.
constexpr size_t kLineChunk = 99;

void setDefaultTexts(SetupRecord& s) {
    struct Default {
        int position;
        int width;
        const char* text;
    };
    const Default texts[] = {
        {p::Pitch, 10, "2500"},
        {p::Quality, 4, "100"},
        {p::AudioIn, 20, "hw:1"},
        {p::InChannels, 2, "1"},
        {p::AudioCompress, 10, "64000"},
        {p::Multiplier, 3, "2"},
        {p::AudioOut, 20, "hw:1"},
        {p::Server, 16, "127.0.0.1"},
        {p::CatPort, 13, "/dev/ttyUSB0"},
        {p::SerPort, 13, "/dev/ttyUSB1"},
        {p::LinPort, 13, "/dev/ttyAMA0"},
        {p::CatSerialPort, 13, "/dev/ttyUSB1"},
        {p::FreqPeriodTime, 5, "10"},
        {p::SWRescAutoTune, 6, "0"},
        {p::MaxTemperature, 6, "600"},
        {p::MaxTempAllowed, 6, "700"},
        {p::PSpar1, 6, "3"},
        {p::PSpar2, 6, "150"},
        {p::PSpar3, 6, "900"},
        {p::PSpar4, 6, "100"},
        {p::OffsetPlot, 6, "0"},
        {p::TUNEenabled, 4, "0"},
        {p::NumBanco, 4, "1"},
        {p::GMpar1, 6, "2"},
        {p::GMpar2, 6, "100"},
        {p::Peak_media, 6, "2"},
        {p::Peak_ValDec, 6, "10"},
        {p::Peak_TimeDec, 6, "1"},
        {p::Peak_Time, 6, "3000"},
        {p::MAXbank, 4, "20"},
        {p::BTN_longpress_Time, 6, "5"},
    };
    for (const Default& d : texts)
        s.setText(d.position, d.width, d.text);
}

void setDefaultFlags(SetupRecord& s) {
    for (int position : {p::EnableSpi, p::EnableTouch, p::DelayedTouch, p::EnableCAT, p::EnableRead,
                         p::EnableWrite, p::EnablePwrPeak, p::EnableFFT, p::TempMode, p::FreqSensIn,
                         p::Attenuator, p::AttenuatorTune, p::ViewTimeStr, p::ViewTemp,
                         p::AutoTuneMaxCicli, p::PowerUnits, p::SaveScreenIdx, p::AutoTuneMode}) {
        s.set(position, '0');
    }
    s.set(p::WebSocket, '1');
    s.set(p::NumAntenna, '1');
}

// Settings of the file whose works values the record defaults do not restore; a second read
// (the factory default) must not leave the previous file's values in force.
void resetRemainingSettings(Works& works) {
    works.TempMode = 0;
    works.EnablePwrPeak = 0;
    works.AutoTuneMaxCicli = 0;
    works.SWRescAutoTune = 0;
    works.Divide = 0;
    works.inChannels = 1;
    works.serverHost.set("127.0.0.1");
}

// The run flags of components that start and stop while the station runs: the transceiver
// link, the CAT poll, the remote components and the spectrum source they feed. They are the
// state of those links, which a setup read at run time leaves to the starters.
constexpr int kLinkRunFlags[] = {p::SerialLink, p::CatSerialPoll, p::EnableRead,    p::EnableWrite,
                                 p::EnableCAT,  p::EnableFFT,     p::SpectrumSource};

class LinkRunFlags {
  public:
    explicit LinkRunFlags(const SetupRecord& s) {
        for (size_t i = 0; i < std::size(kLinkRunFlags); ++i)
            chars_[i] = s.at(kLinkRunFlags[i]);
    }
    void putBack(SetupRecord& s) const {
        for (size_t i = 0; i < std::size(kLinkRunFlags); ++i)
            s.set(kLinkRunFlags[i], chars_[i]);
    }

  private:
    char chars_[std::size(kLinkRunFlags)] = {};
};

void applyLine(Works& works, std::string_view line) {
    for (const SetupKey& key : SetupKeys()) {
        const std::string_view name(key.name);
        if (line.size() < name.size() + 2 || line.substr(0, name.size()) != name ||
            line.substr(name.size(), 2) != ": ") {
            continue;
        }
        // The value is the rest of the line as it stands, control characters and all.
        const std::string_view value = line.substr(name.size() + 2);
        SetupRecord& s = *works.setup;
        switch (key.kind) {
            case SetupKey::Flag: {
                if (value.empty()) return;
                const char c = value.front();
                if (key.allowed != nullptr &&
                    std::string_view(key.allowed).find(c) == std::string_view::npos) {
                    return;
                }
                s.set(key.position, c);
                if (key.applyFlag != nullptr) key.applyFlag(works, c);
                return;
            }
            case SetupKey::Text:
                s.setText(key.position, key.width, value);
                if (key.applyText != nullptr) key.applyText(works, s.text(key.position, key.width));
                return;
            case SetupKey::Number: {
                // A number is taken as its field in the file holds it: a value written from
                // the record is cut to its width first, so that a save writes back the number
                // that was read; one written from works is whole.
                std::string held(value);
                if (key.position >= 0) {
                    s.setText(key.position, key.width, value);
                    if (key.fromWorks == nullptr) held = s.text(key.position, key.width);
                }
                int32_t number = 0;
                if (ScanDecimal(held, number) && key.applyNumber != nullptr) {
                    key.applyNumber(works, number);
                }
                return;
            }
        }
    }
}

void logSettings(Works& works) {
    Log& log = *works.sys.log;
    for (const SetupKey& key : SetupKeys()) {
        if (key.fromWorks != nullptr) {
            LogPrintf(log, kLogInfo, "%s: -%d-", key.name, key.fromWorks(works));
        } else if (key.kind == SetupKey::Flag) {
            LogPrintf(log, kLogInfo, "%s: -%c-", key.name, works.setup->at(key.position));
        } else {
            LogPrintf(log, kLogInfo, "%s: -%s-", key.name,
                      works.setup->text(key.position, key.width).c_str());
        }
    }
}

char digitChar(int value) {
    return static_cast<char>('0' + value);
}

// Scaled settings are stored in whole tenths or hundredths; rounding keeps a value such as
// 60.1 from drifting to 600 on every save.
std::string scaled(double value, double factor) {
    return std::to_string(std::lround(value * factor));
}

void refreshRecord(Works& works) {
    SetupRecord& s = *works.setup;
    s.set(p::NumAntenna, static_cast<char>(works.antenna + '1'));
    const struct {
        int position;
        int value;
    } digits[] = {
        {p::EnablePwrPeak, works.EnablePwrPeak},
        {p::TempMode, works.TempMode},
        {p::FreqSensIn, works.FreqSensIn},
        {p::Attenuator, works.Attenuator},
        {p::AttenuatorTune, works.AttenuatorTune},
        {p::ViewTimeStr, works.ViewTimeStr},
        {p::ViewTemp, works.ViewTemp},
        {p::AutoTuneMaxCicli, works.AutoTuneMaxCicli},
        {p::PowerUnits, works.PowerUnits},
        {p::SaveScreenIdx, works.SaveScreenIdx},
        {p::Isteresi1, works.Isteresi1},
        {p::Isteresi2, works.Isteresi2},
        {p::EnableDebug, works.EnableDebug},
        {p::EnableLOGTemp, works.EnableLOGTemp},
        {p::AutoTuneMode, works.tuneFlags & kTuneFlagEnabled},
    };
    for (const auto& d : digits)
        s.set(d.position, digitChar(d.value));

    const struct {
        int position;
        int width;
        std::string text;
    } numbers[] = {
        {p::FreqPeriodTime, 5, std::to_string(works.FreqPeriodTime)},
        {p::MaxTempAllowed, 6, std::to_string(works.MaxTempAllowed)},
        {p::PSpar1, 6, std::to_string(works.PSpar1)},
        {p::PSpar2, 6, std::to_string(works.PSpar2)},
        {p::PSpar3, 6, std::to_string(works.PSpar3)},
        {p::PSpar4, 6, std::to_string(works.PSpar4)},
        {p::NumBanco, 4, std::to_string(works.NumBanco)},
        {p::GMpar1, 6, std::to_string(works.GMpar1)},
        {p::GMpar2, 6, std::to_string(works.GMpar2)},
        {p::MAXbank, 4, std::to_string(works.MAXbank)},
        {p::Peak_media, 6, std::to_string(fattoremedia)},
        {p::Peak_TimeDec, 6, std::to_string(PeakDecrementTime)},
        {p::Peak_Time, 6, std::to_string(TimerPeakSec)},
        {p::TUNEenabled, 4, std::to_string(works.TUNEenabled)},
        {p::SWRescAutoTune, 6, scaled(works.SWRescAutoTune, 100)},
        {p::MaxTemperature, 6, scaled(works.MaxTemperature, 10)},
        {p::MaxTemperature2, 6, scaled(works.MaxTemperature2, 10)},
        {p::OffsetPlot, 6, scaled(works.OffsetPlot, 10)},
        {p::Peak_ValDec, 6, scaled(PeakDecrement, 10)},
        {p::BTN_longpress_Time, 6, scaled(TIME_LONG_PRESS, 10)},
    };
    for (const auto& n : numbers)
        s.setText(n.position, n.width, n.text);
}

std::string formatFile(const Works& works) {
    std::string file;
    for (const SetupKey& key : SetupKeys()) {
        file.append(key.name).append(": ");
        if (key.fromWorks != nullptr) {
            file.append(std::to_string(key.fromWorks(works)));
        } else if (key.kind == SetupKey::Flag) {
            file.push_back(works.setup->at(key.position));
        } else {
            file.append(works.setup->text(key.position, key.width));
        }
        // The reader takes one carriage return off every line end; a value that ends in one
        // keeps it only with one more.
        if (file.back() == '\r') file.push_back('\r');
        file.push_back('\n');
    }
    return file;
}

}  // namespace

void initSetup(Works& works, SetupMoment moment) {
    SetupRecord& s = *works.setup;
    const LinkRunFlags links(s);
    if (moment == SetupMoment::StartUp) {
        InitGlobalVar(works);
    } else {
        InitSettingVars(works);
        // Only the AutoTuneMode bit.
        works.tuneFlags.fetch_and(static_cast<uint8_t>(~kTuneFlagEnabled));
    }
    resetRemainingSettings(works);
    works.wsPassPhrase.set(kDefaultPassPhrase);
    s.clear();
    for (int i = 0; i < 284; ++i)
        s.set(i, '1');
    setDefaultTexts(s);
    setDefaultFlags(s);
    if (moment == SetupMoment::RunTime) links.putBack(s);
}

void readSetup(Works& works, SetupMoment moment) {
    const LinkRunFlags links(*works.setup);
    initSetup(works, moment);
    std::string content;
    switch (ReadSettingsFile(works, kSetupPath, content)) {
        case SettingsRead::Missing:
            ErrPrintf(*works.sys.log, "Init Setup! ");
            writeSetup(works);
            LogPrintf(*works.sys.log, kLogError, "can't open /opt/set/setup.txt");
            break;
        case SettingsRead::Unreadable:
            // Logged with its cause; the defaults stay in force and the file as it is.
            break;
        case SettingsRead::Read:
            ApplySetupText(works, content);
            if (moment == SetupMoment::RunTime) links.putBack(*works.setup);
            logSettings(works);
            break;
    }
    ReadPassPhrase(works);
}

void FactoryDefaultSetup(Works& works) {
    initSetup(works, SetupMoment::RunTime);
    writeSetup(works);
    readSetup(works, SetupMoment::RunTime);
}

void ApplySetupText(Works& works, std::string_view content) {
    size_t start = 0;
    while (start < content.size()) {
        const size_t newline = content.find('\n', start);
        size_t end = newline == std::string::npos ? content.size() : newline + 1;
        if (end - start > kLineChunk) end = start + kLineChunk;
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        applyLine(works, line);
        start = end;
    }
}

std::string FormatSetupText(Works& works) {
    refreshRecord(works);
    return formatFile(works);
}

int writeSetup(Works& works) {
    // One writer at a time: each call writes the whole file from the state of its moment.
    static std::mutex writerMutex;
    std::lock_guard writer(writerMutex);
    const std::string content = FormatSetupText(works);
    if (WriteSettingsFile(works, kSetupPath, content) == SettingsWrite::NotWritten) {
        LogPrintf(*works.sys.log, kLogError, "can't write /opt/set/setup.txt");
    }
    return 0;
}
