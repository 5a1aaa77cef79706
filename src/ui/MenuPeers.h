#pragma once

#include <atomic>
#include <cstdint>

// Values the menu shows that live with the network settings and the spectrum grid. They are
// declared here by their own names so that the menu and the screens read them where their
// owners keep them.

// Network settings: dotted texts, their octets (first octet first) and the address and cursor
// the menu selected last, for drawing.
extern char IP[32], NetMask[32], Gateway[32], DNS[32];
extern uint8_t IP_v[4], NetMask_v[4], Gateway_v[4], DNS_v[4];
extern uint8_t* LAN_vect;
extern int32_t LAN_idx;
// "%i.%i.%i.%i" of the four octets into text (room for 16 characters).
void SplitAddrInv(char* text, const uint8_t* octets);

// Spectrum grid: reference level and position, dB per division, divisions across and the plot
// point range.
extern std::atomic<int32_t> RefLevel, RefPos, PointDiv;
extern std::atomic<int32_t> divX, xRangeEnd;

// Celsius × 9 / 5 + 32.
float ConversionCelsius_to_Fahrenheit(float celsius);
