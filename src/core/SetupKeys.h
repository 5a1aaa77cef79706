#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class SetupRecord;
struct Works;

// One setting of setup.txt, whole: its line, where its value lives, its defaults and how the
// value reaches works and comes back. A new setting is one new row of the table.
struct SetupKey {
    enum Kind { Flag, Text, Number };
    // Who puts the works default back: InitGlobalVar with the other defaults of the station
    // record, or only a setup read (a value those defaults leave alone, which a second read must
    // still not leave at the previous file's value).
    enum Restore { WithRecordDefaults, AtSetupRead };

    const char* name;
    Kind kind;
    int position;  // in the setup record; -1 for a value kept only in works
    int width;
    // In the setup record before any file is read; nullptr: what the record starts with (a '1'
    // in every character but the last, which is NUL).
    const char* setupDefault = nullptr;
    // The works value before any file is read, as a line of the file would carry it (it goes
    // through the setting's own conversion); nullptr: the setting has no works value.
    const char* worksDefault = nullptr;
    Restore restore = WithRecordDefaults;
    // Flags: the characters a line may carry. A line with another takes the default: a run
    // flag read as anything but '0' or '1' would switch its thread off unnoticed, and the
    // others index tables.
    const char* allowed = "01";
    void (*applyFlag)(Works&, char) = nullptr;
    void (*applyNumber)(Works&, int32_t) = nullptr;
    // Numbers: false for a value the setting cannot take, which then takes the default;
    // nullptr: every 32-bit number is taken.
    bool (*numberAllowed)(int32_t) = nullptr;
    void (*applyText)(Works&, std::string_view) = nullptr;
    // The record's value brought up to date from works before a write (a flag's is one
    // character); nullptr: the record keeps what was read.
    std::string (*toRecord)(const Works&) = nullptr;
    // Written from works as a decimal number instead of from the record.
    int32_t (*fromWorks)(const Works&) = nullptr;
};

// Every key in the order of the file.
std::span<const SetupKey> SetupKeys();
// The row of the setting kept at position in the record; nullptr where no key is kept.
const SetupKey* SetupKeyAt(int position);
// The text of the setting kept at position, as wide as its row says; empty where no key is kept.
std::string SettingText(const SetupRecord& setup, int position);

// Gives works the default of every setting whose row is restored at that moment.
void RestoreWorksDefaults(Works& works, SetupKey::Restore restore);
// Gives works the default of one setting (nothing for a setting with no works value).
void RestoreWorksDefault(Works& works, const SetupKey& key);

// The decimal scan of a number value: optional blanks and sign, then digits; false when there
// are no digits or the number does not fit in 32 bits.
bool ScanDecimal(std::string_view text, int32_t& value);
