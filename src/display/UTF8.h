#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the character at position of a UTF-8 text of length bytes, strictly: an ill-formed
// sequence gives valid = 0 and codePoint = 0 and advances past its maximal ill-formed
// subpart only. Returns 1 with position advanced, or -1 at the end of the text.
int utf8_get_next_char(const unsigned char* text, size_t length, size_t* position, int* valid,
                       uint32_t* codePoint);
