#pragma once

#include <complex>
#include <cstdint>

#include "sim/amp/AntennaModel.h"

// The amplifier behind the simulated controller: power from drive and model, a load with a
// settable SWR, standby and the input pads as commanded, two temperatures that follow the
// dissipation and the fan, and the trips of its protection.
class AmpModel {
  public:
    // Settings of the simulated unit and of the bench around it.
    bool model120 = false;  // 120 W model instead of 60 W
    uint8_t region = '0';
    float drive = 0;    // exciter power, W; above 0 the amplifier transmits
    float loadSwr = 1;  // SWR of the load at the output
    // With tunerLoad the load is instead the selected antenna behind the tuner's L network,
    // set by the tuner word, at the frequency the amplifier measures.
    bool tunerLoad = false;
    AntennaKind antennas[3] = {AntennaKind::kShortVertical, AntennaKind::kDipole,
                               AntennaKind::kLongWire};
    int32_t frequency = 14070000;
    // With fixedLoad the tuner is terminated by fixedImpedance instead of an antenna.
    bool fixedLoad = false;
    std::complex<double> fixedImpedance{50.0, 0.0};
    float ambient = 25;

    // Commanded state.
    bool standby = true;  // the amplifier powers up bypassed
    int attenuator = 0;   // 0..3: bit 1 the 3 dB pad, bit 0 the 2 dB pad
    int fanPct = 0;
    bool protectionMode = false;
    int antenna = 1;
    int anValue = 0;
    uint32_t tunerWord = 0;
    int thresholds[4] = {4095, 4095, 1500, 3700};  // input, forward, reflected, current counts
    char genSettings[11] = "0000000000";

    // Temperatures, °C; a forced sensor reports its counts instead (-1: not forced).
    double boardC = 25, sinkC = 25;
    int forcedCounts[2] = {-1, -1};

    // Advances the temperatures and the trips by seconds of operation.
    void step(double seconds);
    // "CPFFFF;": clears every latched protection; a cause still present trips again.
    void clearProtections();
    // The controller restarts: commanded state back to power-on, the reset bit raised.
    void microReset();
    // Latches protection cause bits (0..4 causes, 5 input power, 6 band warning).
    void raiseProtection(uint8_t bits) { protBits_ |= bits; }

    bool transmitting() const { return drive > 0; }
    bool tripped() const { return swrTrip_ || (protBits_ & 0x1F) != 0; }
    float forwardW() const;
    float reflectedW() const;
    // SWR at the amplifier's output: loadSwr, or that of the tuner and antenna.
    float outputSwr() const;
    float currentA() const;
    float supplyV() const { return model120 ? 48.0f : 13.8f; }

    // Fields of the status reply.
    uint8_t stat0() const;
    uint8_t stat1() const;
    uint8_t prot() const { return protBits_; }
    int inputCounts() const;
    int forwardCounts() const;
    int reflectedCounts() const;
    int currentCounts() const;
    int sensorCounts(int sensor) const;  // 0 board, 1 heat sink

  private:
    float effectiveDrive() const;
    void checkTrips();

    bool swrTrip_ = false;
    uint8_t protBits_ = 0;
};
