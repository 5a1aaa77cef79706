/*
 * Reads the numbers of one line through a cursor that the C conversions move on, each call
 * starting where the last one stopped. found_ speaks of the latest number only, while bad_ stays
 * set, so a reader can take a whole row and test bad() once at its end.
 */
#include "core/TableNumbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

// The line is copied because the conversions need a NUL at the end, which a string_view does not
// promise. text_ must stay declared before cursor_, which points into it.
TableNumbers::TableNumbers(std::string_view line, size_t from)
    : text_(line.substr(std::min(from, line.size()))), cursor_(text_.c_str()) {}

uint32_t TableNumbers::anyBase(uint32_t max) {
    char* end = nullptr;
    errno = 0;
    // strtoul would take "-1" as the largest value: a sign is no part of these numbers.
    const char* start = cursor_;
    while (*start == ' ' || (*start >= '\t' && *start <= '\r'))
        ++start;
    const unsigned long long value = std::strtoull(cursor_, &end, 0);
    found_ = end != cursor_;
    if (found_ && (errno == ERANGE || *start == '-' || value > max)) bad_ = true;
    cursor_ = end;
    // Once the line is bad this returns 0 even for a number that fits, unlike decimal and the
    // reals.
    return found_ && !bad_ ? static_cast<uint32_t>(value) : 0;
}

long TableNumbers::decimal(long min, long max) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(cursor_, &end, 10);
    found_ = end != cursor_;
    const bool held = errno != ERANGE && value >= min && value <= max;
    if (found_ && !held) bad_ = true;
    cursor_ = end;
    return found_ && held ? value : 0;
}

float TableNumbers::real() {
    char* end = nullptr;
    const float value = std::strtof(cursor_, &end);
    found_ = end != cursor_;
    // Too large a number comes back as infinity, so this test needs no errno.
    const bool held = std::isfinite(value);
    if (found_ && !held) bad_ = true;
    cursor_ = end;
    return found_ && held ? value : 0.0f;
}

double TableNumbers::realDouble() {
    char* end = nullptr;
    const double value = std::strtod(cursor_, &end);
    found_ = end != cursor_;
    const bool held = std::isfinite(value);
    if (found_ && !held) bad_ = true;
    cursor_ = end;
    return found_ && held ? value : 0.0;
}

void TableNumbers::skip() {
    char* end = nullptr;
    std::strtod(cursor_, &end);
    found_ = end != cursor_;
    cursor_ = end;
}
