/*
 * Makes the loads of the reach study and judges tuner settings on them with the tuner model. A
 * load yields its impedance either from its fixed value or from the antenna model at its
 * frequency, and both the single-setting SWR and the brute-force search go through that one path,
 * so their figures can be compared directly. The draw depends on the seed and on the order in
 * which the generator is called.
 */
#include "reach/ReachLoad.h"

#include <cmath>
#include <cstdio>
#include <random>

std::complex<double> ReachLoad::impedance() const {
    return fixed ? z : AntennaImpedance(kind, hz);
}

std::string ReachLoad::name() const {
    char text[96];
    if (fixed) {
        std::snprintf(text, sizeof text, "fixed %.0f%+.0fj ohm at %.3f MHz", z.real(), z.imag(),
                      hz / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%s at %.3f MHz", AntennaName(kind), hz / 1e6);
    }
    return text;
}

namespace {

// 0 <= u < 1 from the generator's 32-bit output alone, so that no library's distribution
// changes the draw.
double uniform(std::mt19937& random) {
    // The half step centres each of the 2^32 outputs in its interval, so the result stays strictly
    // between 0 and 1.
    return (static_cast<double>(random()) + 0.5) / 4294967296.0;
}

constexpr double kLowHz = 1.8e6, kHighHz = 54e6;

// Resistive loads from 12.5 to 450 Ω and reactive ones on both sides, on four bands.
constexpr double kFixed[][2] = {{12.5, 0}, {25, 0},   {50, 0},   {100, 0},   {200, 0}, {450, 0},
                                {50, 50},  {50, -50}, {25, -75}, {150, 150}, {10, 30}, {300, -200}};
constexpr int32_t kFixedHz[] = {3600000, 7100000, 14200000, 28500000};

}  // namespace

std::vector<ReachLoad> DrawReachLoads(uint32_t seed, int count) {
    std::vector<ReachLoad> loads;
    std::mt19937 random(seed);
    int fixedIndex = 0;
    for (const auto& z : kFixed) {
        if (static_cast<int>(loads.size()) >= count) break;
        ReachLoad load;
        load.fixed = true;
        load.z = {z[0], z[1]};
        // The bands are taken in turn: 12.5 ohm falls on 3.6 MHz, 25 ohm on 7.1 MHz, and the fifth
        // load, 200 ohm, on 3.6 MHz again.
        load.hz = kFixedHz[fixedIndex++ % 4];
        loads.push_back(load);
    }
    while (static_cast<int>(loads.size()) < count) {
        ReachLoad load;
        // The kind is drawn before the frequency, one output each; swapping them would change the
        // loads of every seed. A larger count only adds loads after those of a smaller one.
        load.kind = static_cast<AntennaKind>(random() % 3);
        // Equal steps of the draw give equal frequency ratios: 0.5 lands on the geometric mean,
        // about 9.86 MHz, not on the middle of the range.
        load.hz =
            static_cast<int32_t>(std::lround(kLowHz * std::pow(kHighHz / kLowHz, uniform(random))));
        loads.push_back(load);
    }
    return loads;
}

double SwrOfSetting(const ReachLoad& load, const TunerSetting& s) {
    return SwrOn50(TunerInputImpedance(s, load.impedance(), load.hz));
}

GridBest BestOnGrid(const ReachLoad& load) {
    GridBest best;
    const auto z = load.impedance();
    for (int mode = 1; mode <= 3; ++mode) {
        // Mode 3 is tried only with C and L at 0, so the search takes 2 * 512 * 512 + 1 = 524,289
        // settings.
        const int steps = mode == 3 ? 1 : 512;
        for (int c = 0; c < steps; ++c) {
            for (int l = 0; l < steps; ++l) {
                const TunerSetting s{c, l, mode};
                const double swr = SwrOn50(TunerInputImpedance(s, z, load.hz));
                // On equal SWR the first setting found stays: the lower mode, then the lower C,
                // then the lower L.
                if (swr < best.swr) best = {swr, s};
            }
        }
    }
    return best;
}
