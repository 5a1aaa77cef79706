#pragma once

#include <cstddef>
#include <cstdint>

// Bytes from the system's random source, /dev/urandom.
struct RandomRead {
    bool opened = false;  // false: the source could not be opened
    int bytes = 0;        // bytes read
    int error = 0;        // errno of the failure, 0 when none
};
RandomRead ReadRandomBytes(uint8_t* out, size_t count);
