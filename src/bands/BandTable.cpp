/*
 * Keeps the band table of the current bank in memory and moves it to and from its text file. Loads
 * and resets work on a private BandTable and put it back with commit, so the lock is never held
 * during parsing or file access. Commit also sets bandRow to -1, which makes the next selection
 * pass apply the new rows. SaveToBank and ModifytabAntenna change single rows in place under the
 * same lock.
 */
#include <climits>
#include <cstdio>
#include <cstring>

#include "bands/Bands.h"
#include "core/SettingsFolder.h"
#include "core/TableNumbers.h"
#include "core/TableText.h"
#include "core/Works.h"
#include "platform/Files.h"
#include "tuner/TuneMemory.h"

const char AttVectStr[5][8] = {"0", "2", "3", "5", "StBy"};
const char MODEwork[3][8] = {"Generic", "QVRZIB", " FT-817"};

namespace {

// With keepSwitches only the name and the two limits are replaced; antenna, tuner, attenuator,
// amplifier switch and power figure stay.
void defaultLimits(BandTable& table, bool keepSwitches) {
    for (int row = 0; row < kBandRows; ++row) {
        const AntennaRow fresh = DefaultAntennaRow(row);
        AntennaRow& r = table.rows[row];
        if (keepSwitches) {
            std::memcpy(r.band, fresh.band, sizeof r.band);
            r.freqLow = fresh.freqLow;
            r.freqHigh = fresh.freqHigh;
        } else {
            r = fresh;
        }
    }
    table.count = kBandRows;
}

// Puts table into the record in one step; the next selection pass applies it again.
void commit(Works& works, const BandTable& table) {
    std::lock_guard lock(works.tabAntennaMut);
    std::memcpy(works.tabAntenna, table.rows, sizeof works.tabAntenna);
    works.tabAntennaCount = table.count;
    works.bandRow = -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One row line: the name up to its first blank (cut to 7 characters), then the numbers after
// that blank; a missing number reads as 0.
void parseRow(const std::string& line, AntennaRow& row) {
    size_t nameEnd = 0;
    while (nameEnd < line.size() && !isBlank(line[nameEnd]))
        ++nameEnd;
    // Zeroing all 8 bytes and copying at most 7 keeps the name terminated.
    std::memset(row.band, 0, sizeof row.band);
    std::memcpy(row.band, line.data(), nameEnd < 7 ? nameEnd : 7);

    TableNumbers n(line, nameEnd);
    row.freqLow = static_cast<int32_t>(n.anyBase(INT32_MAX));
    row.freqHigh = static_cast<int32_t>(n.anyBase(INT32_MAX));
    // The order here is the column order FormatTabConfig writes: "20m 14000000 14350000 1 2 0 3
    // 1.5" gives amplifier on, antenna 2, tuner from memory, attenuator step 3. Values are cut to
    // 8 bits without a range check; the selection pass ignores antennas outside 1..3 and steps
    // above 3.
    for (uint8_t* field : {&row.ampEnable, &row.ant, &row.atuBypass, &row.att})
        *field = static_cast<uint8_t>(n.decimal(LONG_MIN, LONG_MAX));
    row.pwr = n.real();
    // A number out of range makes the row bad like a zero bound: the limits are reset.
    if (n.bad()) {
        row.freqLow = 0;
        row.freqHigh = 0;
    }
}

}  // namespace

BandTable CopyTabAntenna(Works& works) {
    BandTable table;
    std::lock_guard lock(works.tabAntennaMut);
    std::memcpy(table.rows, works.tabAntenna, sizeof table.rows);
    table.count = works.tabAntennaCount;
    return table;
}

// Where ranges overlap the lower row wins. A frequency in a gap, such as 5000000 Hz between the
// default 80m and 60m rows, gives -1.
int FindBandRow(const BandTable& table, int32_t freq) {
    for (int i = 0; i < table.count && i < kBandRows; ++i) {
        if (table.rows[i].freqLow <= freq && freq <= table.rows[i].freqHigh) return i;
    }
    return -1;
}

void InitTabAntenna(Works& works, int keepSwitches) {
    BandTable table = CopyTabAntenna(works);
    defaultLimits(table, keepSwitches != 0);
    commit(works, table);
}

int ParseTabConfig(Works& works, std::string_view text, BandTable& table) {
    // Rows the file does not reach keep their antenna, tuner and attenuator settings, but their
    // amplifier switch goes to standby.
    for (AntennaRow& row : table.rows)
        row.ampEnable = 0;
    int mode = 0;
    int count = 0;
    while (!text.empty() && count < kBandRows) {
        const std::string line(NextTableLine(text));
        if (!line.empty() && line[0] == ';') continue;
        // A header may stand on any line before the table is full, and the last known tag wins; an
        // unknown tag leaves the mode as it was.
        if (!line.empty() && line[0] == '!') {
            const std::string_view tag = std::string_view(line).substr(1, 3);
            if (tag == "Gen") mode = 0;
            if (tag == "Zib") mode = 1;
            if (tag == "817") mode = 2;
            continue;
        }
        parseRow(line, table.rows[count++]);
    }
    table.count = count;
    for (int i = 0; i < count; ++i) {
        // One zero limit resets the names and limits of all eleven rows and the count to 11, while
        // the switches just read are kept.
        if (table.rows[i].freqLow == 0 || table.rows[i].freqHigh == 0) {
            defaultLimits(table, true);
            ErrPrintf(*works.sys.log, "Error Reinit antenna\n");
            break;
        }
    }
    return mode;
}

std::string FormatTabConfig(const BandTable& table, int modeWorkIdx) {
    std::string text = modeWorkIdx == 1 ? "!Zib\n" : modeWorkIdx == 2 ? "!817\n" : "!Gen\n";
    char line[160];  // room for any float the file can hold
    for (int i = 0; i < table.count && i < kBandRows; ++i) {
        const AntennaRow& r = table.rows[i];
        // The power figure keeps one decimal, so 12.34 comes back as 12.3 after a save and a load.
        std::snprintf(line, sizeof line, "%s %ld %ld %i %i %i %i %2.1f\n", r.band,
                      static_cast<long>(r.freqLow), static_cast<long>(r.freqHigh), r.ampEnable,
                      r.ant, r.atuBypass, r.att, static_cast<double>(r.pwr));
        text += line;
    }
    return text;
}

int LoadTabConfig(Works& works, int bank) {
    std::string text;
    // A file that cannot be read (logged) is held from the saves as well: the defaults only
    // live in memory, and the user's table stays on the card.
    if (ReadSettingsFile(works, AntennaFileName(bank), text) != SettingsRead::Read) {
        InitTabAntenna(works, 0);
        return 0;
    }
    // Starts from the present table, because rows missing from the file take their remaining
    // switches from it.
    BandTable table = CopyTabAntenna(works);
    const int mode = ParseTabConfig(works, text, table);
    commit(works, table);
    return mode;
}

// ModeWorkIdx must already hold the wanted mode, since it becomes the header; ChangeInterfaceBanco
// sets it before saving.
void SaveTabConfig(Works& works, int bank) {
    const std::string text = FormatTabConfig(CopyTabAntenna(works), works.ModeWorkIdx);
    WriteTableFile(works, AntennaFileName(bank), text);
}

void SaveToBank(Works& works, int bank, int antenna) {
    {
        std::lock_guard lock(works.tabAntennaMut);
        const int32_t freq = works.freq;
        for (int i = 0; i < works.tabAntennaCount && i < kBandRows; ++i) {
            AntennaRow& r = works.tabAntenna[i];
            if (r.freqLow <= freq && freq <= r.freqHigh) {
                // antenna counts from 0 and the table from 1, so antenna 1 is stored as 2.
                r.ant = static_cast<uint8_t>(antenna + 1);
                r.atuBypass = works.byPassATU;
                r.att = works.Attenuator;
                // Key positions 0..3 are attenuator steps and put the amplifier in line; a higher
                // one is standby. The step itself comes from Attenuator, so a standby row still
                // stores one.
                r.ampEnable = works.attSel <= 3 ? 1 : 0;
                break;
            }
        }
    }
    // Called after the lock is released: SaveTabConfig takes the same mutex through CopyTabAntenna
    // and would deadlock. The file is written even when no row holds the frequency.
    SaveTabConfig(works, bank);
}

// Changes memory only: the file is not written, and bandRow stays, so the edit alone makes no
// selection pass due.
void ModifytabAntenna(Works& works, int down) {
    const int rowIndex = works.editRow;
    if (rowIndex < 0 || rowIndex >= kBandRows) return;
    std::lock_guard lock(works.tabAntennaMut);
    AntennaRow& r = works.tabAntenna[rowIndex];
    const int step = down != 0 ? -1 : 1;
    switch (works.editCol.load()) {
        case 0:
            r.pwr = static_cast<float>(static_cast<double>(r.pwr) + 0.1 * step);
            break;
        case 1: {
            // Stepping up from 3 wraps to 0, but stepping down from 0 stays at 0.
            const int att = r.att + step;
            r.att = static_cast<uint8_t>(att < 0 || att >= 4 ? 0 : att);
            break;
        }
        case 2:
            r.ampEnable = r.ampEnable == 0 ? 1 : 0;
            break;
        case 3: {
            // Wraps both ways within 1..3. Stepping down from 0 gives 255 in 8 bits, which becomes
            // 1.
            const uint8_t ant = static_cast<uint8_t>(r.ant + step);
            r.ant = ant == 0 ? 3 : ant > 3 ? 1 : ant;
            break;
        }
        case 4:
            r.atuBypass = r.atuBypass == 0 ? 1 : 0;
            break;
        default:
            break;
    }
}
