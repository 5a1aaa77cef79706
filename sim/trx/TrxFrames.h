#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the simulated transceiver reports about itself.
struct TrxRadio {
    int32_t freqA = 14'200'000;
    int32_t freqB = 7'100'000;
    int vfoSel = 0;  // active VFO
    int modeA = 1;
    int modeB = 1;
    bool tx = false;
    int volSel = 0;
    int squelch = 3;
    int nr = 0;
    int nb = 0;
    int volume = 40;
    int s21 = 0;
    int shiftHz = 0;   // 0 to 4095
    int offsetHz = 0;  // -524288 to 524287
    bool att = false;
    // Byte 11 bit 5: what the unit mirrors into the amplifier's "AN" command; with the
    // amplifier's input-power protection tripped it gives the unit's "PWR IN" fault.
    bool anRequest = false;
};

// A whole frame: type byte, marker, four length digits (least significant first), body.
std::vector<uint8_t> TrxFrame(int type, const std::vector<uint8_t>& body);
// The 31-byte parameter body describing vfo (0 = A, 1 = B) of radio.
std::vector<uint8_t> TrxParameterBody(const TrxRadio& radio, int vfo);
// 1024 bins (dB + 192): a noise floor and a few carriers near the middle of the window.
std::vector<uint8_t> TrxSpectrumBody(uint32_t seed, bool transmitting);
