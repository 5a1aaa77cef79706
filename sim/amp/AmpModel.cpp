/*
 * Computes what the amplifier would measure from its drive, load and commanded state. Powers,
 * currents and status bits are derived afresh on each call, while step() alone integrates the
 * temperatures and checks the thresholds. A latched trip feeds back into the power: it puts the
 * drive straight through until clearProtections() is called.
 */
#include "sim/amp/AmpModel.h"

#include <algorithm>
#include <cmath>

#include "sim/amp/TunerModel.h"

namespace {

// The unit's factory calibration: P = K × counts².
constexpr double kFwd = 5.156579e-6, kRefl = 3.3262754e-6, kIn = 5.5078103e-6, kReflFwd = -0.007;
constexpr double kEfficiency = 0.55;

// Inverts P = K × counts²: 60 W forward gives sqrt(60 / 5.156579e-6), about 3411 counts. The upper
// clamp keeps the value within four digits.
int counts(double watts, double k) {
    if (watts <= 0) return 0;
    return std::clamp(static_cast<int>(std::lround(std::sqrt(watts / k))), 0, 9999);
}

// A 10 kΩ thermistor (B = 3950) under a 10 kΩ resistor on a 12-bit converter.
int thermistorCounts(double celsius) {
    // At 25 °C r is 10 kΩ, half the divider, which reads 2048; a hotter sensor reads lower.
    const double r = 10.0 * std::exp(3950.0 * (1.0 / (celsius + 273.15) - 1.0 / 298.15));
    return std::clamp(static_cast<int>(std::lround(4095.0 * r / (r + 10.0))), 0, 4095);
}

}  // namespace

float AmpModel::effectiveDrive() const {
    // The pads add up: attenuator 3 is 5 dB, which leaves about 1.58 W of a 5 W drive.
    const double db = ((attenuator & 2) ? 3.0 : 0.0) + ((attenuator & 1) ? 2.0 : 0.0);
    return static_cast<float>(drive * std::pow(10.0, -db / 10.0));
}

float AmpModel::forwardW() const {
    if (!transmitting()) return 0;
    // In standby or with a protection tripped the exciter goes straight through the bypass.
    if (standby || tripped()) return drive;
    // Rated power is reached at 5 W of drive. The 60 W model has a gain of 12, and 10 W of drive
    // gives the 66 W limit, not 120 W.
    const float rated = model120 ? 120.0f : 60.0f;
    const float gain = rated / 5.0f;
    return std::min(effectiveDrive() * gain, rated * 1.1f);
}

float AmpModel::outputSwr() const {
    if (!tunerLoad) return loadSwr;
    const int index = antenna >= 1 && antenna <= 3 ? antenna - 1 : 0;
    const auto load = fixedLoad ? fixedImpedance : AntennaImpedance(antennas[index], frequency);
    const auto z = TunerInputImpedance(DecodeTunerWord(tunerWord), load, frequency);
    return static_cast<float>(SwrOn50(z));
}

float AmpModel::reflectedW() const {
    const float swr = outputSwr();
    // An SWR of 3 gives rho 0.5, so a quarter of the forward power comes back.
    const float rho = (swr - 1) / (swr + 1);
    return rho * rho * forwardW();
}

float AmpModel::currentA() const {
    const bool amplifying = transmitting() && !standby && !tripped();
    const float idle = 0.3f;
    return amplifying ? idle + forwardW() / static_cast<float>(kEfficiency * supplyV()) : idle;
}

uint8_t AmpModel::stat0() const {
    uint8_t bits = 0;
    if (transmitting() && !standby) bits |= 0x01;
    if (attenuator & 1) bits |= 0x04;
    if (attenuator & 2) bits |= 0x08;
    return bits;
}

uint8_t AmpModel::stat1() const {
    uint8_t bits = 0;
    if (transmitting()) bits |= 0x01;
    if (swrTrip_) bits |= 0x02;
    if (tripped()) bits |= 0x04;
    if (standby) bits |= 0x08;
    return bits;
}

int AmpModel::inputCounts() const {
    return counts(transmitting() ? drive : 0, kIn);
}

int AmpModel::forwardCounts() const {
    return counts(forwardW(), kFwd);
}

int AmpModel::reflectedCounts() const {
    // The reading carries a share of the forward power, which the unit subtracts again.
    return counts(reflectedW() - kReflFwd * forwardW(), kRefl);
}

int AmpModel::currentCounts() const {
    return std::clamp(static_cast<int>(std::lround(currentA() / 14.05 * 4096.0)), 0, 4095);
}

int AmpModel::sensorCounts(int sensor) const {
    if (forcedCounts[sensor] >= 0) return forcedCounts[sensor];
    return thermistorCounts(sensor == 0 ? boardC : sinkC);
}

void AmpModel::checkTrips() {
    if (!transmitting() || standby) return;
    // Order matters: once a trip latches, forwardW() falls to the bare drive, so the checks below
    // see the bypassed power and current.
    if (reflectedCounts() > thresholds[2]) swrTrip_ = true;
    if (forwardCounts() > thresholds[1]) protBits_ |= 0x04;
    if (currentCounts() > thresholds[3]) protBits_ |= 0x01;
    // This bit lies outside the 0x1F mask of tripped(), so it is reported without bypassing the
    // amplifier.
    if (inputCounts() > thresholds[0]) protBits_ |= 0x20;
}

void AmpModel::step(double seconds) {
    // Trips come first, so a step that trips heats with the 3 W base load only.
    checkTrips();
    const bool amplifying = transmitting() && !standby && !tripped();
    const double dissipated = 3.0 + (amplifying ? forwardW() * (1.0 / kEfficiency - 1.0) : 0.0);
    const double cooling = 0.01 * (1.0 + 4.0 * fanPct / 100.0);
    // The heat sink takes the dissipation; the board follows the heat sink more slowly.
    sinkC += seconds * (dissipated * 0.05 - (sinkC - ambient) * cooling);
    boardC += seconds * ((sinkC - boardC) * 0.05 - (boardC - ambient) * cooling * 0.5);
}

void AmpModel::clearProtections() {
    swrTrip_ = false;
    protBits_ = 0;
}

void AmpModel::microReset() {
    standby = true;
    attenuator = 0;
    fanPct = 0;
    protectionMode = false;
    // The bit is added to the latched causes, which stay until clearProtections(); by itself it
    // does not count as tripped.
    protBits_ |= 0x80;
}
