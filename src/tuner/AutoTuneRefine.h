#pragma once

#include <cstdint>

struct Works;

// The refinement after the search: when the search's sweeps end short of the target SWR (or
// of kTuneRefineGoal without a target), a bounded local search goes on from the best setting
// found, one reading per status reply like the search, within what is left of the reading
// limit. Off unless switched on by its own file in the settings folder.

// The step of the search while the refinement runs (the sweeps use 0..12).
constexpr int32_t kTuneStepRefine = 13;
// The SWR a refinement aims below when no target is set.
constexpr float kTuneRefineGoal = 1.5f;

// Called where the sweeps end: starts the refinement and returns true, or returns false and
// leaves the end to the caller (switched off, goal already met, no reading with a carrier, or
// nothing left of the reading limit).
bool StartTuneRefine(Works& works);
// One step of the refinement on a status reply: records the reading, then chooses the next
// setting, or ends the search on the best reading.
void TuneRefineStep(Works& works);

// The setting's file: one line, "1" on, "0" off; missing means off.
constexpr const char* kTuneRefinePath = "/opt/set/tune_refine.txt";
// Loads the setting into works.tuneRefine; a missing or unreadable file, or one that holds
// anything but 0 or 1, leaves it off.
void ReadTuneRefine(Works& works);
// Writes the setting durably and puts it in force; false when the file was not written (the
// setting then stays as it was).
bool SaveTuneRefine(Works& works, bool on);
