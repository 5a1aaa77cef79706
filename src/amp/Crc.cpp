/*
 * Computes the link's CRC-8 bit by bit without a table, low bit first; 0x8C is 0x31 with its bits
 * mirrored.
 */
#include "amp/Crc.h"

uint8_t Sys_Crc8Calculation(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint8_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C)
                            : static_cast<uint8_t>(crc >> 1);
    }
    return crc;
}
