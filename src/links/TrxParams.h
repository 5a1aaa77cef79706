#pragma once

#include <cstdint>

// The transceiver's operating state as its parameter frames report it. Levels follow one rule:
// a positive value is on at that level, a negative value is off with the last level remembered.
struct TrxParams {
    int32_t s0b6;
    int32_t vfoSel;      // active VFO: 0 = A, 1 = B
    int32_t vfoOfFrame;  // VFO that the frame's frequency and mode describe
    int32_t freqActive;  // Hz, the frequency in use
    int32_t freqRaw;
    int32_t freqA;
    int32_t freqB;
    int32_t freqOther;  // frequency while freqDirect is set
    int32_t freqPrev;
    int32_t freqLast;
    int32_t tx;  // 1 while the transceiver transmits
    int32_t s9b5;
    int32_t s9b4;
    int32_t mode;
    int32_t modeRaw;
    int32_t modeA;
    int32_t modeB;
    int32_t volSel;  // which volume byte 22 carries: 0 main, 1 auxiliary, 2 or 3 side
    int32_t s10b3;
    int32_t s10b2;
    int32_t s10b1;
    int32_t s10b0;
    int32_t squelch;
    int32_t s12b2;
    int32_t s13lo;
    int32_t s12b01;
    int32_t s12b36;
    int32_t s12sel;
    int32_t nr;
    int32_t nb;
    int32_t s13b5;
    int32_t s13b4;
    int32_t s16;
    int32_t s17;
    int32_t s18;
    int32_t s19hi;
    int32_t s19lo;
    int32_t att;
    int32_t lp;
    int32_t an;
    int32_t s20b0;
    int32_t volume;
    int32_t volumeAux;
    int32_t volumeSide;
    int32_t shiftHz;   // moves the spectrum window in mode codes 4 and 6
    int32_t s21;       // byte 21 less the 211 it is sent with
    int32_t offsetHz;  // signed (20 bits on the wire); moves the spectrum window in every mode
    int32_t s11b5;
    int32_t s11b4;
    int32_t freqDirect;
    int32_t s0b23;
};

static_assert(sizeof(TrxParams) == 51 * sizeof(int32_t));
