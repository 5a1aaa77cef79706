#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The numbers of one table line, read in order as the C conversions read them (blanks first,
// a missing number reads as 0 and leaves the cursor). A number its field cannot hold — beyond
// the field's range, or a real that is not finite (nan, inf, or too large for a float) —
// marks the line bad, so that the reader refuses it as it refuses any other bad row.
class TableNumbers {
  public:
    explicit TableNumbers(std::string_view line, size_t from = 0);

    // Unsigned with automatic base (decimal, "0x" hexadecimal, leading "0" octal), 0..max.
    uint32_t anyBase(uint32_t max = UINT32_MAX);
    // Decimal, min..max.
    long decimal(long min, long max);
    float real();
    double realDouble();
    // Passes over a number that is read for nothing (an information column).
    void skip();

    bool bad() const { return bad_; }
    // Whether the last number was there at all.
    bool found() const { return found_; }

  private:
    std::string text_;
    const char* cursor_;
    bool bad_ = false;
    bool found_ = false;
};
