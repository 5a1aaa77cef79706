#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tuner/TunerState.h"

struct Works;

// --- The tuner word: C and L steps spread over the word, and one network mode bit. ---

constexpr uint32_t kTuneMaskC = 0x0050D554;
constexpr uint32_t kTuneMaskL = 0x002A2AAA;
constexpr uint32_t kTuneModeCL = 0x800000;     // mode 1, capacitor first
constexpr uint32_t kTuneModeLC = 0x40000;      // mode 2, inductor first
constexpr uint32_t kTuneModeBypass = 0x10000;  // mode 3, tuner bypassed
constexpr uint32_t kTuneModeMask = 0x850000;

void SetC(Works& works, int capacitor);
void SetI(Works& works, int inductor);
// Mode 1 or 2 selects that network, 0 and 3 bypass the tuner; 4 and up change only tuneMode.
void SetMode(Works& works, int mode);
int DecodeCapacitaFromTuneval(uint32_t word);
int DecodeInduttanzaFromTuneval(uint32_t word);
// 0 when no mode bit is set, and (with a message) when more than one is.
int DecodeModoFromTuneval(Works& works, uint32_t word);
// tuneC, tuneL, tuneMode from tuneVal; a word without a mode becomes bypass.
void ReadTnePar(Works& works);

// The tuner-word lock: one atomic test-and-set, retried every microsecond. The wait gives up
// when the station stops, so that no thread hangs the shutdown on it; then it returns false
// and the caller holds nothing to release.
bool WaitSemaforoTuneval(Works& works);
void StopSemaforoTuneval(Works& works);

// --- Frequency index of the tune memory: 22 segments of 0..54 MHz, each with its step. ---

struct AtuStep {
    int32_t freq;
    int32_t step;  // -1 ends the table
};
extern const AtuStep tabAtuStep[23];

// Index of freq; also the segment's bounds and its first and end index.
int AtuIdxSearch(int32_t freq, int32_t& lower, int32_t& upper, int& first, int& end);
int AtuIdxSearch(int32_t freq);
// Frequency of an index. Indexes above the table's last (4649) continue its last step, so a
// memory line stored above 54 MHz still carries a frequency in the step of that segment.
long AtuFreqfromIdx(int index);

// --- Tune memory cells of the current bank (antenna index 0..2, index 0..4999). ---

void SaveTuneValsuTabRam(const TuneCell& cell, int index, int antenna, Works& works);
// A stored mode 3 comes back as mode 1.
void LoadTuneValFromTabRam(TuneCell& cell, int index, int antenna, Works& works);
// Nearest stored cell in first..end - 1 (ties to the lower index), or -1.
int SearchBestTune(Works& works, int index, int first, int end, int antenna);
// 0 when the cell or any cell of its segment is stored, 1 when the segment is empty.
int EsisteTuneValInTabRam(Works& works, int index, int first, int end, int antenna);
// The setting remembered nearest to freq into tuneVal; the word stays when there is none.
void LoadTuneFromMEM(Works& works, int antenna);
// Stores tuneVal for freq and rewrites the antenna's memory file of bank.
void InsertTuneToMem(Works& works, int bank, int antenna);

// --- Memory files, one per bank and antenna. ---

// "/opt/set/atu_ant1.txt" for bank 0 and numbers outside 1..19, else "/opt/set/atu_antA_bB.txt".
std::string AtuFileName(int bank, int antenna);
// One antenna's cells outside the live table, for bank copies (kTuneCells entries).
using TuneTable = std::vector<TuneCell>;
// Reads the memory file of bank and antenna; a missing file gives an empty table.
TuneTable ReadTuneTableFile(Works& works, int bank, int antenna);
// Writes cells as the memory file of bank and antenna.
void SaveTuneTableFile(Works& works, int bank, int antenna, const TuneTable& cells);
// Text form of a memory file, one line per stored cell in index order, and its reader; a row
// with a number outside its field is refused with a line naming path's file and the row.
std::string FormatTabAtu(const TuneTable& cells);
TuneTable ParseTabAtu(Works& works, std::string_view text, std::string_view path);
// The live table of antenna from and to its file.
void LoadTabAtu(Works& works, int bank, int antenna);
void SaveTabAtu(Works& works, int bank, int antenna);

// Writes one table file under the settings folder with the remounts around it; a failed
// read-write remount is also reported on standard error. False when nothing was written.
bool WriteTableFile(Works& works, const std::string& path, std::string_view content);
