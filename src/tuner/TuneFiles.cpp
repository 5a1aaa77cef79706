#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/SettingsFolder.h"
#include "core/TableNumbers.h"
#include "core/TableText.h"
#include "core/Works.h"
#include "platform/Files.h"
#include "tuner/TuneMemory.h"

namespace {

// What a cell can hold: the word's C and L take 9 bits each, and the modes are 0..3.
constexpr long kTuneStepMax = 511;
constexpr long kTuneModeMax = 3;

// The file's name without its folder, as the other table readers name theirs.
std::string_view tuneFileBaseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string AtuFileName(int bank, int antenna) {
    char name[48];
    if (bank >= 1 && bank <= 19) {
        std::snprintf(name, sizeof name, "/opt/set/atu_ant%d_b%d.txt", antenna + 1, bank);
    } else {
        std::snprintf(name, sizeof name, "/opt/set/atu_ant%d.txt", antenna + 1);
    }
    return name;
}

bool WriteTableFile(Works& works, const std::string& path, std::string_view content) {
    return WriteSettingsFile(works, path, content,
                             {.report = RemountReport::LogAndStandardError}) ==
           SettingsWrite::Written;
}

TuneTable ParseTabAtu(Works& works, std::string_view text, std::string_view path) {
    TuneTable cells(kTuneCells);
    int row = 0;
    while (!text.empty()) {
        const std::string line(NextTableLine(text));
        ++row;
        if (line.empty() || line[0] == ';') continue;
        TableNumbers n(line);
        const long index = n.decimal(LONG_MIN, LONG_MAX);
        if (!n.found()) continue;  // no index: nothing to store
        if (n.bad() || index < 0 || index >= kTuneCells) {
            ErrPrintf(*works.sys.log, "LoadTabAtu Errore idx\n");
            continue;
        }
        n.skip();  // the frequency column is for the reader only
        TuneCell read;
        // A value the cell cannot hold would be recalled as a wrapped tuner word.
        read.valid = static_cast<uint8_t>(n.decimal(0, 1));
        read.mode = static_cast<uint8_t>(n.decimal(0, kTuneModeMax));
        read.l = static_cast<uint16_t>(n.decimal(0, kTuneStepMax));
        read.c = static_cast<uint16_t>(n.decimal(0, kTuneStepMax));
        if (n.bad()) {
            ErrPrintf(*works.sys.log, "LoadTabAtu: line of idx %ld refused\n", index);
            const std::string name(tuneFileBaseName(path));
            LogPrintf(*works.sys.log, kLogError, "%s: row %d refused, a number out of range",
                      name.c_str(), row);
            continue;
        }
        cells[index] = read;
    }
    return cells;
}

std::string FormatTabAtu(const TuneTable& cells) {
    std::string text;
    char line[96];
    for (int i = 0; i < static_cast<int>(cells.size()) && i < kTuneCells; ++i) {
        const TuneCell& cell = cells[i];
        if (cell.valid == 0) continue;
        std::snprintf(line, sizeof line, "%i %ld %i %i %i %i\n", i, AtuFreqfromIdx(i), cell.valid,
                      cell.mode, static_cast<int16_t>(cell.l), static_cast<int16_t>(cell.c));
        text += line;
    }
    return text;
}

TuneTable ReadTuneTableFile(Works& works, int bank, int antenna) {
    std::string text;
    // A file that cannot be read (logged) is held from the saves, so that a stored tune does
    // not replace the memory on the card with a table of one cell.
    if (ReadSettingsFile(works, AtuFileName(bank, antenna), text) != SettingsRead::Read) {
        return TuneTable(kTuneCells);
    }
    return ParseTabAtu(works, text, AtuFileName(bank, antenna));
}

void SaveTuneTableFile(Works& works, int bank, int antenna, const TuneTable& cells) {
    ErrPrintf(*works.sys.log, "SaveTabAtu Bank%i , antenna %i\n", bank, antenna);
    WriteTableFile(works, AtuFileName(bank, antenna), FormatTabAtu(cells));
}

void LoadTabAtu(Works& works, int bank, int antenna) {
    if (antenna < 0 || antenna >= kTuneAntennas) return;
    const TuneTable cells = ReadTuneTableFile(works, bank, antenna);
    std::lock_guard lock(works.tabAtuMut);
    std::copy(cells.begin(), cells.end(), works.tabAtu[antenna]);
}

void SaveTabAtu(Works& works, int bank, int antenna) {
    if (antenna < 0 || antenna >= kTuneAntennas) return;
    TuneTable cells;
    {
        std::lock_guard lock(works.tabAtuMut);
        cells.assign(works.tabAtu[antenna], works.tabAtu[antenna] + kTuneCells);
    }
    SaveTuneTableFile(works, bank, antenna, cells);
}
