#pragma once

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/amp/AntennaModel.h"
#include "sim/amp/TunerModel.h"

// One load of the reach study: one of the simulated antennas at a frequency, or a fixed
// impedance behind the tuner.
struct ReachLoad {
    AntennaKind kind = AntennaKind::kShortVertical;
    bool fixed = false;
    std::complex<double> z{50.0, 0.0};  // of a fixed load
    int32_t hz = 14000000;

    std::complex<double> impedance() const;
    std::string name() const;
};

// count loads drawn from seed: a few fixed resistive and reactive loads first, the rest one of
// the three antennas at a frequency drawn evenly on a log scale over 1.8 .. 54 MHz. The same
// seed gives the same loads on every machine (the draws use the generator's own output only).
std::vector<ReachLoad> DrawReachLoads(uint32_t seed, int count);

// The best SWR the whole grid of C, L and network holds for a load.
struct GridBest {
    double swr = 1e9;
    TunerSetting at;
};
GridBest BestOnGrid(const ReachLoad& load);

// SWR of one setting on a load.
double SwrOfSetting(const ReachLoad& load, const TunerSetting& s);
