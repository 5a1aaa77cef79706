#include "core/Setup.h"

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

// The record before any file is read: a '1' in every character but the last, then the record
// default of every row.
void setRecordDefaults(SetupRecord& s) {
    s.clear();
    for (int i = 0; i < 284; ++i)
        s.set(i, '1');
    for (const SetupKey& key : SetupKeys()) {
        if (key.setupDefault == nullptr) continue;
        if (key.kind == SetupKey::Flag) {
            s.set(key.position, key.setupDefault[0]);
        } else {
            s.setText(key.position, key.width, key.setupDefault);
        }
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
