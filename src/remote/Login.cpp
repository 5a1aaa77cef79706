#include "remote/Login.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "core/PassPhrase.h"

namespace {

// Both phrases are laid into zeroed areas of one fixed size and compared whole: the texts are
// equal exactly when the areas are, and every step looks at every byte.
constexpr size_t kArea = kMaxPassPhrase + 3;

// Clears everything from the first zero byte on, without a branch on the contents: a payload
// is a text and ends there, as the unit's own phrase does.
void cutAtFirstZero(unsigned char* area) {
    unsigned char ended = 0;  // 0xFF once a zero byte was seen
    for (size_t i = 0; i < kArea; ++i) {
        ended |= static_cast<unsigned char>(-static_cast<int>(area[i] == 0));
        area[i] &= static_cast<unsigned char>(~ended);
    }
}

}  // namespace

bool PassPhraseMatches(std::string_view expected, const uint8_t* received, size_t size) {
    if (expected.empty()) return false;  // no phrase in force: nothing matches, not even nothing
    unsigned char mine[kArea] = {};
    unsigned char theirs[kArea] = {};
    std::memcpy(mine, expected.data(), std::min(expected.size(), kArea - 1));
    if (size > 0) std::memcpy(theirs, received, std::min(size, kArea - 1));
    cutAtFirstZero(mine);
    cutAtFirstZero(theirs);
    const bool equal = CRYPTO_memcmp(mine, theirs, kArea) == 0;
    OPENSSL_cleanse(mine, sizeof mine);
    OPENSSL_cleanse(theirs, sizeof theirs);
    return equal;
}
