/*
 * Turns raw sensor readings into degrees and volts, and runs the two-level temperature alarm. A
 * reading above the limit lists the alarm and queues protection; one inside the hysteresis band
 * gives a warning; one below the band clears both. The fault list holds the alarm's state between
 * calls, and tempAlarmMuted stands in for it while faults are muted.
 */
#include "amp/Temperature.h"

#include "core/CommandQueue.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {

// Thermistor: temperature (°C) and resistance (kΩ), resistance falling with temperature.
struct ThermistorPoint {
    float temp;
    float kohm;
};
// Resistance must fall from each row to the next: CalcolaTemp takes the first row below the
// measured value as the upper end of its interval.
constexpr ThermistorPoint K_T_R[] = {
    {-40, 347.808f}, {-35, 248.591f}, {-30, 179.973f}, {-25, 131.832f}, {-20, 97.679f},
    {-15, 73.119f},  {-10, 55.301f},  {-5, 42.257f},   {0, 32.582f},    {5, 25.324f},
    {10, 19.847f},   {15, 15.679f},   {20, 12.478f},   {25, 10.0f},     {30, 8.068f},
    {35, 6.552f},    {40, 5.353f},    {45, 4.399f},    {50, 3.635f},    {55, 3.02f},
    {60, 2.521f},    {65, 2.115f},    {70, 1.783f},    {75, 1.51f},     {80, 1.284f},
    {85, 1.096f},    {90, 0.939f},    {95, 0.808f},    {100, 0.698f},   {105, 0.605f},
    {110, 0.527f},   {115, 0.46f},    {120, 0.403f},   {125, 0.354f},
};
constexpr int kThermistorPoints = sizeof K_T_R / sizeof K_T_R[0];
static_assert(kThermistorPoints == 34);

constexpr float kTempLow = -10.0f;
// The hottest point of the thermistor table. Held at 80 °C, a heat sink far hotter read as
// 80.0, which never passes the factory limit of 80.0: the alarm could not fire.
constexpr float kTempHigh = K_T_R[kThermistorPoints - 1].temp;

float clampTemp(float t) {
    return t < kTempLow ? kTempLow : (t > kTempHigh ? kTempHigh : t);
}

// Codes outside 0..31 have no bit, because shifting a 32-bit value that far is undefined.
uint32_t codeBit(int code) {
    return (code >= 0 && code < 32) ? (1u << code) : 0u;
}

}  // namespace

float CalcolaTemp(int counts) {
    // A 10 kΩ divider on a 12-bit converter; an open sensor (4095) reads as infinitely cold.
    const float r = static_cast<float>(counts * 10.0 / (4095.0 - counts));
    if (K_T_R[0].kohm < r) return clampTemp(K_T_R[0].temp);
    // Interpolates between the two rows around r. With 2048 counts r is about 10.005 kΩ, the first
    // smaller row is 25 °C (10.0), and the line from 20 °C (12.478) gives about 24.99 °C.
    for (int k = 1; k < kThermistorPoints; ++k) {
        if (K_T_R[k].kohm < r) {
            const ThermistorPoint& a = K_T_R[k - 1];
            const ThermistorPoint& b = K_T_R[k];
            return clampTemp(a.temp + (b.temp - a.temp) / (b.kohm - a.kohm) * (r - a.kohm));
        }
    }
    return kTempHigh;
}

// Any value other than 1 switches protection off. Switching on also queues the maximum attenuator;
// switching off queues no attenuator command.
void AttivaDisattivaProtezione(Works& works, int on) {
    if (on == 1) {
        IncPNTIn_CMDLinear(kCmdProtectionOn, works);
        IncPNTIn_CMDLinear(kCmdAttenuatorMax, works);
        ErrPrintf(*works.sys.log, "PROTEZIONE ON -------------\n");
    } else {
        IncPNTIn_CMDLinear(kCmdProtectionOff, works);
        ErrPrintf(*works.sys.log, "PROTEZIONE OFF -------------\n");
    }
}

void GestTemperatureFunction(Works& works, int alarm, int released, int warning, float reading,
                             float limit) {
    Log& log = *works.sys.log;
    const bool muted = (works.faultMute.load() & 0x01) != 0;
    if (reading > limit) {
        if (ExistError(works, alarm) == 1) return;
        // While faults are muted the alarm cannot be listed; act once, not on every reply.
        if (muted && (works.tempAlarmMuted.load() & codeBit(alarm)) != 0) return;
        if (muted) works.tempAlarmMuted.fetch_or(codeBit(alarm));
        DeleteErrore(works, warning);
        DeleteErrore(works, released);
        AddErrore(works, alarm);
        AttivaDisattivaProtezione(works, 1);
        if (works.EnableLOGTemp.load() == 1) {
            LogTempFunction(works, 1);
            works.logTempOn = 0;
        }
        if (!muted) IncPNTIn_CMDLinear(kCmdOperate, works);
        ErrPrintf(log, "!!!!  TEMP ALLARM: %02.02f (%i)\n", reading, alarm);
        return;
    }
    // With a limit of 80 and a hysteresis of 5, the alarm starts above 80 and ends below 75. From
    // 75 to 80 a listed alarm stays, and a warning is added only when neither is listed.
    const float l2 = limit - static_cast<float>(works.Isteresi1.load());
    if (reading < l2) {
        // Cleared whether or not faults are muted now, so the next overheating under mute acts
        // again.
        works.tempAlarmMuted.fetch_and(~codeBit(alarm));
        if (ExistError(works, alarm) == 1) {
            DeleteErrore(works, alarm);
            IncPNTIn_CMDLinear(kCmdStandby, works);
            AddErrore(works, released);
            ErrPrintf(log, "!!!! END TEMPERATURE ERROR (%i)\n", alarm);
        }
        if (ExistError(works, warning) == 1) {
            DeleteErrore(works, warning);
            ErrPrintf(log, "!!!! WARNING: Warning Temperatura Rientrato!! (%i)\n", alarm);
        }
    } else if (ExistError(works, alarm) == 0 && ExistError(works, warning) == 0) {
        AddErrore(works, warning);
        ErrPrintf(log, "!!!! WARNING: Quasi in Temperatura!! (%i)\n", alarm);
    }
}

// The full-scale byte 255 gives 63.8 V for model '1' and about 21.6 V for the others.
float CalvTensVadcAmp(Works& works, uint8_t raw) {
    const double divider = works.powerModel.load() == '1' ? 348.0 : 118.0;
    return static_cast<float>(raw * 3.3 * divider / 255.0 / 18.0);
}
