/*
 * Defines the network address texts, octets and drawing selection, the starting values of the
 * spectrum grid, and two helpers for address text and Fahrenheit.
 */
#include "ui/MenuPeers.h"

#include <cstdio>

char IP[32], NetMask[32], Gateway[32], DNS[32];
uint8_t IP_v[4], NetMask_v[4], Gateway_v[4], DNS_v[4];
uint8_t* LAN_vect = IP_v;
int32_t LAN_idx = 3;

void SplitAddrInv(char* text, const uint8_t* octets) {
    std::snprintf(text, 16, "%i.%i.%i.%i", octets[0], octets[1], octets[2], octets[3]);
}

std::atomic<int32_t> RefLevel{-110}, RefPos{0}, PointDiv{10};
std::atomic<int32_t> divX{16}, xRangeEnd{854};

float ConversionCelsius_to_Fahrenheit(float celsius) {
    return celsius * 9 / 5 + 32;
}
