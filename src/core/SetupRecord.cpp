/*
 * Moves text settings in and out of the record's fixed-width fields.
 */
#include "core/SetupRecord.h"

#include <algorithm>

std::string SetupRecord::text(int position, int width) const {
    std::string out;
    for (int i = position; i < position + width && i < kSize; ++i) {
        const char c = at(i);
        if (c == '\0') break;
        out.push_back(c);
    }
    return out;
}

void SetupRecord::setText(int position, int width, std::string_view text) {
    // The last place is kept for the NUL: with width 4, "12345" is stored as "123". Shorter text
    // has the rest filled with NULs, so nothing of the old value remains.
    const int n = std::min(static_cast<int>(text.size()), width - 1);
    for (int i = 0; i < width; ++i)
        set(position + i, i < n ? text[static_cast<size_t>(i)] : '\0');
}

void SetupRecord::clear() {
    for (auto& c : chars_)
        c.store('\0', std::memory_order_relaxed);
}
