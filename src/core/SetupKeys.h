#pragma once

#include <cstdint>
#include <span>
#include <string_view>

struct Works;

// One line of setup.txt: where its value lives and how it reaches works.
struct SetupKey {
    enum Kind { Flag, Text, Number };

    const char* name;
    Kind kind;
    int position;  // in the setup record; -1 for a value kept only in works
    int width;
    // Flags: the characters a line may carry (nullptr: any). A line with another is ignored,
    // because these settings index tables.
    const char* allowed = nullptr;
    void (*applyFlag)(Works&, char) = nullptr;
    void (*applyNumber)(Works&, int32_t) = nullptr;
    void (*applyText)(Works&, std::string_view) = nullptr;
    // Written from works as a decimal number instead of from the record.
    int32_t (*fromWorks)(const Works&) = nullptr;
};

// Every key in the order of the file.
std::span<const SetupKey> SetupKeys();

// The decimal scan of a number value: optional blanks and sign, then digits; false when there
// are no digits or the number does not fit in 32 bits.
bool ScanDecimal(std::string_view text, int32_t& value);
