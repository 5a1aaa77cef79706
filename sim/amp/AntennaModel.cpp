#include "sim/amp/AntennaModel.h"

#include <cmath>
#include <numbers>

namespace {

// A wire of electrical length beta·h seen as an open line of impedance z0 with radiation
// resistance: resonant (rRes) at a quarter wave, capacitive below, high at a half wave. eps
// keeps the impedance finite at the anti-resonance, where it is resistive and of a few kΩ.
std::complex<double> lineAntenna(double hz, double h, double z0, double rRes, double rLoss,
                                 double eps) {
    constexpr double c = 299792458.0;
    const double bh = 2.0 * std::numbers::pi * hz / c * h;
    const double s = std::sin(bh), co = std::cos(bh);
    const double quarter = std::numbers::pi / 2;
    // Below a quarter wave the line's reactance is the true -z0 cot(beta h).
    const double e = bh <= quarter ? 0.0 : eps;
    const double shape = bh <= quarter ? (bh / quarter) * (bh / quarter) : (1.0 + e) / (s * s + e);
    const double r = rLoss + rRes * shape;
    const double x = -z0 * s * co / (s * s + e);
    return {r, x};
}

}  // namespace

std::complex<double> AntennaImpedance(AntennaKind kind, int32_t hz) {
    const double f = hz > 100000 ? static_cast<double>(hz) : 100000.0;
    switch (kind) {
        case AntennaKind::kShortVertical:
            // Monopole: z0 = 60 (ln(2h/a) - 1) with a 10 mm tube; 8 Ω of ground loss.
            return lineAntenna(f, 4.0, 341.0, 36.5, 8.0, 0.05);
        case AntennaKind::kDipole:
            // Each leg 10.05 m, a quarter wave at 7.46 MHz (65 - j44 Ω at 7.1 MHz); the legs
            // taken as a line of about 600 Ω.
            return lineAntenna(f, 10.05, 600.0, 70.0, 2.0, 0.03);
        case AntennaKind::kLongWire:
            // Fed at one end against a few radials: 15 Ω of ground loss.
            return lineAntenna(f, 25.0, 450.0, 36.5, 15.0, 0.02);
    }
    return {50.0, 0.0};
}

const char* AntennaName(AntennaKind kind) {
    switch (kind) {
        case AntennaKind::kShortVertical:
            return "short vertical";
        case AntennaKind::kDipole:
            return "40 m dipole";
        case AntennaKind::kLongWire:
            // Fed at one end against a few radials: 15 Ω of ground loss.
            return "25 m long wire";
    }
    return "?";
}
