#pragma once

#include <cstddef>
#include <cstdint>

// The frame check of the amplifier link: the 1-Wire CRC-8 (reflected polynomial 0x31, initial
// value 0, no final XOR) over every byte of a command or reply text.
uint8_t Sys_Crc8Calculation(const void* bytes, size_t length);
