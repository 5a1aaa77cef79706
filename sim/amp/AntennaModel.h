#pragma once

#include <complex>
#include <cstdint>

// The antennas behind the tuner, as a feed-point impedance that changes with frequency.
enum class AntennaKind {
    kShortVertical,  // 4 m whip over radials: short and capacitive on the low bands
    kDipole,         // half-wave dipole cut for 7.1 MHz, used on other bands
    kLongWire,       // 25 m end-fed wire: high and low impedances by turns
};

// Feed-point impedance in ohms at hz.
std::complex<double> AntennaImpedance(AntennaKind kind, int32_t hz);

// Short name of an antenna kind, for tables and progress lines.
const char* AntennaName(AntennaKind kind);
