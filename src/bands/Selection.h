#pragma once

#include <cstdint>
#include <string_view>

#include "bands/BandState.h"

struct Works;

// confRow while the default thresholds are in force although config rows exist (the
// frequency was 0), so that row 0 is still sent once the frequency falls in it.
constexpr int32_t kConfRowDefaults = -2;

// config.txt into confTab (once, at start-up); a missing file leaves confRows 0.
void ReadConfigFile(Works& works);
// One config.txt row from its text; usable false when a number is out of range or not finite.
ConfigRow ParseConfigRow(std::string_view line, bool* usable = nullptr);
// filter.txt into tabFiltri (once, at start-up); a missing file leaves every row disabled.
void LoadTabFiltri(Works& works);

// Row i of confTab with freqLow(i) <= freq < freqLow(i + 1), or -1; the last row only closes
// the range of the row before it.
int SearchConfigRow(Works& works, int32_t freq);
// A threshold in watts (or amperes) as converter counts: truncated, at most 4095.
int32_t ThresholdCounts(double value);

// The band filter of freq: command 28 when it changes.
void SetFilterFromfreq(Works& works);
// The protection thresholds of freq's config row (the defaults without rows) into tsPwin ..
// tsCorrente and confRow; true when they changed. Nothing is queued.
bool PutThresholdsInForce(Works& works, int32_t freq);
// The protection thresholds of freq's config row: command 22 when the row changes.
void SearchCambioSoglie_TS(Works& works);
// The band row of freq: antenna, tuner, standby and attenuator.
void GestioneAntennaAutomatica(Works& works);
// The tuner command for freq: recall (27) when the memory holds a setting for its segment,
// else the cleared word (40) with clear 1 or bypass (39) with clear 0.
void GestioneLoadTuneVal(Works& works, int clear);

// Whether the refresh must run a selection pass: a new frequency, or a table to re-apply.
bool SelectionPassDue(Works& works);
// One selection pass for freq: frequency, filter, thresholds, then the band row.
void SelectionPass(Works& works);
