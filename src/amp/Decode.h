#pragma once

#include <cstdint>

struct Works;

// Decodes one reply of the amplifier and sets the link's next state. reply is the text after
// the two CRC characters, up to and including its ';'; received counts the CRC characters too.
// A reply that ends before the last field it must carry goes to the retries instead of being
// read from characters that are not there.
void DecodeCatCmd(Works& works, const char* reply, int received);

// Hex digit to 0..15; anything else -1.
int charToInt(char c);

// Calibration coefficient for the current frequency: type 0 forward, 1 reflected, 2 input
// power, 3 the share of forward power that shows up as reflected.
float SearchK(Works& works, int type);

// The coefficient from config rows sorted by freqLow: row i holds for freqLow(i) <= freq <
// freqLow(i + 1); the last row only closes the interval before it. Outside every interval 1.
template <class Row>
float SearchKInRows(const Row* rows, int count, int32_t freq, int type) {
    for (int i = 0; i + 1 < count; ++i) {
        const int64_t low = rows[i].freqLow, high = rows[i + 1].freqLow;
        if (low <= freq && freq < high) {
            switch (type) {
                case 0:
                    return rows[i].kFwd;
                case 1:
                    return rows[i].kRefl;
                case 2:
                    return rows[i].kPwin;
                case 3:
                    return rows[i].kReflFwd;
                default:
                    return 1.0f;
            }
        }
    }
    return 1.0f;
}

// SWR from forward and corrected reflected power in watts, 0 while there is no forward power,
// else 1..100.
float SwrFromPowers(float forward, float reflected);

// Temperature smoothing over status replies; an old value of exactly 0 takes the reading.
float SmoothTemperature(float old, float reading);
