#include "core/Setup.h"

#include <algorithm>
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

// The characters of one row in the record before any file is read: a '1' in every character
// but the record's last, then the row's own default.
void setRowRecordDefault(SetupRecord& s, const SetupKey& key) {
    for (int i = key.position; i < key.position + key.width; ++i)
        s.set(i, i < SetupRecord::kSize - 1 ? '1' : '\0');
    if (key.setupDefault == nullptr) return;
    if (key.kind == SetupKey::Flag) {
        s.set(key.position, key.setupDefault[0]);
    } else {
        s.setText(key.position, key.width, key.setupDefault);
    }
}

// The whole record before any file is read; the characters no key keeps are '1' as well.
void setRecordDefaults(SetupRecord& s) {
    s.clear();
    for (int i = 0; i < SetupRecord::kSize - 1; ++i)
        s.set(i, '1');
    for (const SetupKey& key : SetupKeys()) {
        if (key.position >= 0) setRowRecordDefault(s, key);
    }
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

// A setting's value as the log shows it: from works for a number written from works, else
// from the record.
std::string settingShownInLog(const Works& works, const SetupKey& key) {
    if (key.fromWorks != nullptr) return std::to_string(key.fromWorks(works));
    if (key.kind == SetupKey::Flag) return std::string(1, works.setup->at(key.position));
    return works.setup->text(key.position, key.width);
}

// A value carrying a control character (a tab aside, which names may hold) or a NUL was not
// written by a save: taken as it stands it would be cut at the NUL or break its line when
// written back, so it is refused whole.
bool settingHoldsControlCharacter(std::string_view value) {
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
    }
    return false;
}

// A value outside the setting's allowed set: the setting takes its default, in the record and
// in works, whatever an earlier line of the file gave it.
void takeSettingDefault(Works& works, const SetupKey& key, std::string_view value) {
    LogPrintf(*works.sys.log, kLogError, "%s: %s: -%.*s- not allowed, default taken", kSetupPath,
              key.name, static_cast<int>(value.size()), value.data());
    if (key.position >= 0) setRowRecordDefault(*works.setup, key);
    RestoreWorksDefault(works, key);
}

void applyFlagLine(Works& works, const SetupKey& key, std::string_view value) {
    const char c = value.empty() ? '\0' : value.front();
    if (value.empty() || std::string_view(key.allowed).find(c) == std::string_view::npos) {
        takeSettingDefault(works, key, value);
        return;
    }
    works.setup->set(key.position, c);
    if (key.applyFlag != nullptr) key.applyFlag(works, c);
}

void applyNumberLine(Works& works, const SetupKey& key, std::string_view value) {
    // A number is taken as its field in the file holds it: a value written from the record is
    // cut to its width first, so that a save writes back the number that was read; one
    // written from works is whole.
    std::string_view held = value;
    if (key.position >= 0 && key.fromWorks == nullptr) {
        held = value.substr(0, std::min(value.size(), static_cast<size_t>(key.width - 1)));
    }
    int32_t number = 0;
    if (!ScanDecimal(held, number) ||
        (key.numberAllowed != nullptr && !key.numberAllowed(number))) {
        takeSettingDefault(works, key, value);
        return;
    }
    if (key.position >= 0) works.setup->setText(key.position, key.width, value);
    if (key.applyNumber != nullptr) key.applyNumber(works, number);
}

void applyLine(Works& works, std::string_view line) {
    for (const SetupKey& key : SetupKeys()) {
        const std::string_view name(key.name);
        if (line.size() < name.size() + 2 || line.substr(0, name.size()) != name ||
            line.substr(name.size(), 2) != ": ") {
            continue;
        }
        const std::string_view value = line.substr(name.size() + 2);
        if (settingHoldsControlCharacter(value)) {
            LogPrintf(*works.sys.log, kLogError,
                      "%s: %s: value with a control character refused, -%s- kept", kSetupPath,
                      key.name, settingShownInLog(works, key).c_str());
            return;
        }
        SetupRecord& s = *works.setup;
        switch (key.kind) {
            case SetupKey::Flag:
                applyFlagLine(works, key, value);
                return;
            case SetupKey::Text:
                s.setText(key.position, key.width, value);
                if (key.applyText != nullptr) key.applyText(works, s.text(key.position, key.width));
                return;
            case SetupKey::Number:
                applyNumberLine(works, key, value);
                return;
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

void refreshRecord(Works& works) {
    SetupRecord& s = *works.setup;
    for (const SetupKey& key : SetupKeys()) {
        if (key.toRecord == nullptr) continue;
        const std::string value = key.toRecord(works);
        if (key.kind == SetupKey::Flag) {
            s.set(key.position, value.front());
        } else {
            s.setText(key.position, key.width, value);
        }
    }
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
    }
    RestoreWorksDefaults(works, SetupKey::AtSetupRead);
    works.wsPassPhrase.set(kDefaultPassPhrase);
    setRecordDefaults(s);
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
