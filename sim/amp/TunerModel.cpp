/*
 * Unpacks a tuner word into capacitor step, inductor step and mode, and works out what the
 * amplifier then sees. The steps become picofarads and microhenries, these a lossy shunt
 * admittance and series impedance, and the mode decides which of the two meets the load first.
 * SwrOn50 rates an impedance by its mismatch. The functions keep no state.
 */
#include "sim/amp/TunerModel.h"

#include <cmath>
#include <numbers>

namespace {

// Where the unit's word keeps each bit 0..8 of the steps (bit 9 is never read back).
constexpr int kWordBitC[9] = {15, 2, 4, 6, 14, 12, 10, 8, 20};
constexpr int kWordBitL[9] = {1, 3, 5, 7, 13, 11, 9, 19, 21};
constexpr uint32_t kModeCL = 1u << 23, kModeLC = 1u << 18, kModeBypass = 1u << 16;

// Bit i of the result comes from word bit bits[i]: with kWordBitC, word bits 15 and 4 give 1 + 4 =
// 5, which is 50 pF.
int gather(uint32_t word, const int (&bits)[9]) {
    int value = 0;
    for (int i = 0; i < 9; ++i) {
        if ((word >> bits[i]) & 1u) value |= 1 << i;
    }
    return value;
}

}  // namespace

TunerSetting DecodeTunerWord(uint32_t word) {
    TunerSetting s;
    s.c = gather(word, kWordBitC);
    s.l = gather(word, kWordBitL);
    switch (word & (kModeCL | kModeLC | kModeBypass)) {
        case kModeCL:
            s.mode = 1;
            break;
        case kModeLC:
            s.mode = 2;
            break;
        case kModeBypass:
            s.mode = 3;
            break;
        default:
            s.mode = 0;
            break;
    }
    return s;
}

double TunerCapacitancePf(int c) {
    return kTunerCapStepPf * (c & 0x1FF);
}

double TunerInductanceUh(int l) {
    return kTunerIndStepUh * (l & 0x1FF);
}

std::complex<double> TunerInputImpedance(const TunerSetting& s, std::complex<double> load,
                                         int32_t hz) {
    if (s.mode != 1 && s.mode != 2) return load;
    const double w = 2.0 * std::numbers::pi * static_cast<double>(hz);
    const double cap = (TunerCapacitancePf(s.c) + kTunerStrayPf) * 1e-12;
    const double ind = (TunerInductanceUh(s.l) + kTunerResidualUh) * 1e-6;
    const std::complex<double> shuntY(w * cap / kTunerCapQ, w * cap);
    const std::complex<double> seriesZ(w * ind / kTunerIndQ + kTunerContactOhm, w * ind);
    // Capacitor first: the inductor is in series with the load and the capacitor lies across both.
    if (s.mode == 1) return 1.0 / (1.0 / (load + seriesZ) + shuntY);
    return 1.0 / (1.0 / load + shuntY) + seriesZ;
}

double SwrOn50(std::complex<double> z) {
    const double rho = std::abs((z - 50.0) / (z + 50.0));
    // Written as a negation so that a NaN also gives 100.
    if (!(rho < 0.98019801980198)) return 100.0;  // (1 + rho) / (1 - rho) = 100
    return (1.0 + rho) / (1.0 - rho);
}
