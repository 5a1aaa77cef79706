#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bands/BandState.h"

struct Works;

// Labels of the attenuator key positions (steps 0..3 in dB, then standby) and of the
// interface modes 0 Generic, 1 transceiver link, 2 CAT poll.
extern const char AttVectStr[5][8];
extern const char MODEwork[3][8];

// A copy of the band table, taken whole under its lock.
struct BandTable {
    AntennaRow rows[kBandRows];
    int32_t count = 0;
};
BandTable CopyTabAntenna(Works& works);
// First row in use with freqLow <= freq <= freqHigh, or -1.
int FindBandRow(const BandTable& table, int32_t freq);

// Default names and limits in all eleven rows, count 11; keepSwitches 0 also resets the
// switches of every row.
void InitTabAntenna(Works& works, int keepSwitches);

// File names of a bank: the band table ("/opt/set/antenna.txt", "/opt/set/antenna_b7.txt")
// and, by kind 0..2, the tune memories of antennas 1..3; kind 3 is the band table. Bank 0 and
// numbers outside 1..19 use the names without the bank suffix.
std::string AntennaFileName(int bank);
std::string BankFileName(int bank, int kind);

// The text of a band table file read onto table (its rows beyond those read keep their
// switches); returns the interface mode of its header, 0 without one.
int ParseTabConfig(Works& works, std::string_view text, BandTable& table);
std::string FormatTabConfig(const BandTable& table, int modeWorkIdx);

// Reads the band table of bank into the record; returns its interface mode. A missing file
// gives the default table and Generic.
int LoadTabConfig(Works& works, int bank);
// Writes the band table from memory as the file of bank, with the header of ModeWorkIdx.
void SaveTabConfig(Works& works, int bank);
// The present antenna, tuner bypass and attenuator key into the row of freq, then the file.
void SaveToBank(Works& works, int bank, int antenna);

// The band table and the three tune memories of bank, then the links of its interface mode.
void LoadAllBankTable(Works& works, int bank);
// Next bank (wrapping to 0 at MAXbank), kept in the setup file and loaded.
void ChangeBanco(Works& works);
// Next interface mode of the current bank, applied and saved with the bank.
void ChangeInterfaceBanco(Works& works);
// Brings the run flags of the transceiver link and the CAT poll in line with ModeWorkIdx,
// starts the one that is wanted, and queues the general settings.
void SetModeWorkIDX(Works& works);

// Removes one file of a bank (kind as in BankFileName); a missing file is no error.
void DeleteFileConf(Works& works, int bank, int kind);
// Deletes the four files of every bank fromBank..toBank - 1 as one change: a power cut leaves
// them all or none.
void DeleteBanks(Works& works, int fromBank, int toBank);
// Deletes the files of bank resetBank, or of every bank when it equals MAXbank, and reloads
// the current bank.
void ResetBank(Works& works, int resetBank);
// Copies band table and tune memories of bank from to bank to (header of the current
// interface mode), then reloads the current bank.
void CopyBank(Works& works, int from, int to);

// One step of the selected cell of the table screen; down 0 = up, 1 = down.
void ModifytabAntenna(Works& works, int down);
