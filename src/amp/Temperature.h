#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "amp/AmpState.h"

struct Works;

// Reads the fan table /opt/set/ventola.txt into fanTab; a missing file leaves it empty.
void ReadVentolaFile(Works& works);
// The rows of a fan table's text, coolest first. Lines that are not rows (blank, cut short,
// garbage) and rows with a number that is not finite are left out and logged; a text with no
// row at all gives one row of full speed.
std::vector<FanRow> ParseVentolaTable(Works& works, std::string_view content);

// Sensor counts (0..4095) of the thermistor divider to degrees Celsius, -10..125 (the
// thermistor table's hottest point; hotter or shorted reads as that).
float CalcolaTemp(int counts);

// Fan control from the higher temperature, once per status reply: the fastest speed of the
// rows at or below it.
void searchPercentVentola(Works& works);

// Temperature of the first fan row with this percentage, 0.0 when none.
float SearchTemperatureFromVentola(Works& works, int percent);

// Two-level alarm of one sensor: alarm code, released code, warning code, reading, limit.
void GestTemperatureFunction(Works& works, int alarm, int released, int warning, float reading,
                             float limit);

// Switches the amplifier's protection mode on (1) or off (0).
void AttivaDisattivaProtezione(Works& works, int on);

// Temperature log: mode -1 deletes it, 0 writes an entry, 1 writes an alarm entry.
int LogTempFunction(Works& works, int mode);

// Raw supply byte of the I/O board to volts.
float CalvTensVadcAmp(Works& works, uint8_t raw);
