#pragma once

#include <complex>
#include <cstdint>

// The antenna tuner's L network as the amplifier switches it from the tuner word: a bank of
// nine binary-weighted capacitors and one of nine binary-weighted inductors, the capacitor
// on the transmitter side (capacitor first), on the antenna side (inductor first), or the
// network switched out (bypass).

// C step, L step and network mode of a word, read from the same bits as the unit writes
// them: mode 1 capacitor first, 2 inductor first, 3 bypass, 0 no or several mode bits.
struct TunerSetting {
    int c = 0;
    int l = 0;
    int mode = 0;
};
TunerSetting DecodeTunerWord(uint32_t word);

// The banks: smallest element, each next one twice the one before.
constexpr double kTunerCapStepPf = 10.0;   // 10 pF .. 2560 pF, 5110 pF in all
constexpr double kTunerIndStepUh = 0.05;   // 0.05 µH .. 12.8 µH, 25.55 µH in all
constexpr double kTunerStrayPf = 8.0;      // relays and wiring across the capacitor side
constexpr double kTunerResidualUh = 0.03;  // wiring in series with the inductor side
constexpr double kTunerCapQ = 500.0;       // silver-mica and ceramic capacitors
constexpr double kTunerIndQ = 100.0;       // air-wound and toroid inductors
constexpr double kTunerContactOhm = 0.05;  // relay contacts in series with the inductors

double TunerCapacitancePf(int c);
double TunerInductanceUh(int l);

// Impedance the amplifier sees at hz into the network terminated by load; a word with no
// or several mode bits leaves every relay open, which is the bypass.
std::complex<double> TunerInputImpedance(const TunerSetting& setting, std::complex<double> load,
                                         int32_t hz);

// SWR of an impedance on a 50 Ω line, 1 .. 100.
double SwrOn50(std::complex<double> z);
