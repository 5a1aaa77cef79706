#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The login's comparison of a received pass phrase with the unit's own. It takes the same
// time whatever the two hold, so that neither their lengths nor their contents can be
// learned by timing the answer. An empty expected phrase (none in force) matches nothing.
bool PassPhraseMatches(std::string_view expected, const uint8_t* received, size_t size);
