/*
 * Reads the two text tables of the settings folder into the shared state. ReadConfigFile passes
 * each row of text through ParseConfigRow into a local list, then puts the whole list in force
 * under confMut; a refused row is logged and left out. LoadTabFiltri instead fills tabFiltri in
 * place and without a lock, which relies on its single call at start-up, and it keeps a refused
 * row as a disabled one because there the position has a meaning. In both files a line that begins
 * with a semicolon is skipped.
 */
#include <climits>
#include <cstdint>
#include <string>

#include "bands/Selection.h"
#include "core/TableNumbers.h"
#include "core/TableText.h"
#include "core/Works.h"
#include "platform/Files.h"

namespace {

constexpr const char* kConfigFile = "/opt/set/config.txt";
constexpr const char* kFilterFile = "/opt/set/filter.txt";

}  // namespace

// The calls on n take the numbers from left to right, so their order is the column order of
// config.txt and must not be changed. The row comes back even when a number was refused, so the
// caller has to look at usable before using it.
ConfigRow ParseConfigRow(std::string_view line, bool* usable) {
    TableNumbers n(line);
    ConfigRow row;
    row.freqLow = n.anyBase();
    row.freqAux = n.anyBase();
    float pair[3][2];
    for (auto& p : pair) {
        p[0] = n.real();
        p[1] = n.real();
    }
    // Each pair becomes one factor, the first number divided by the square of the second, so that
    // the factor times a squared reading gives the first number back. The pair 500 and 1000 gives
    // 500 / 1000000 = 0.0005.
    row.kFwd = pair[0][0] / (pair[0][1] * pair[0][1]);
    row.kRefl = pair[1][0] / (pair[1][1] * pair[1][1]);
    row.kPwin = pair[2][0] / (pair[2][1] * pair[2][1]);
    row.kReflFwd = n.real();
    row.maxPwin = n.real();
    row.maxCorrente = n.real();
    row.maxRefl = n.real();
    row.maxFwd = n.real();
    for (int k = 0; k < 5; ++k) {
        row.tunePresetL[k] = static_cast<int32_t>(n.decimal(INT32_MIN, INT32_MAX));
        row.tunePresetC[k] = static_cast<int32_t>(n.decimal(INT32_MIN, INT32_MAX));
    }
    row.step = static_cast<int32_t>(n.decimal(INT32_MIN, INT32_MAX));
    if (usable != nullptr) *usable = !n.bad();
    return row;
}

void ReadConfigFile(Works& works) {
    Log& log = *works.sys.log;
    {
        // The lock is held only to clear the count, not while the file is read; every early return
        // after this leaves a table of no rows.
        std::lock_guard lock(works.confMut);
        works.confRows = 0;
    }
    std::string text;
    if (!ReadWholeFile(works.sys.paths.of(kConfigFile), text)) {
        ErrPrintf(log, "Config File not FOUND!!");
        LogPrintf(log, kLogError, "can't open /opt/set/config.txt");
        return;
    }
    std::vector<std::string_view> lines;
    for (std::string_view unread = text; !unread.empty();) {
        const std::string_view line = NextTableLine(unread);
        // Only a semicolon in the first column drops a line; an empty line is kept and goes to the
        // parser as a row.
        if (line.empty() || line[0] != ';') lines.push_back(line);
    }
    ErrPrintf(log, "N row Config File %d \n", static_cast<int>(lines.size()));

    std::vector<ConfigRow> rows;
    rows.reserve(lines.size());
    for (std::string_view line : lines) {
        bool usable = true;
        const ConfigRow parsed = ParseConfigRow(line, &usable);
        if (!usable) {
            // Calibration or thresholds from a number that is not one would switch the
            // protection off or make every reading undefined: the row is left out.
            LogPrintf(log, kLogError, "config.txt: row %d refused, a number out of range",
                      static_cast<int>(rows.size()) + 1);
            continue;
        }
        const ConfigRow& r = rows.emplace_back(parsed);
        // The input calibration pair, as written in the file.
        TableNumbers n(line);
        // The row keeps only the quotient of the pair, so the line is read a second time: two
        // frequencies and the two earlier pairs (four numbers) are passed over to reach the third.
        for (int i = 0; i < 2; ++i)
            n.anyBase();
        for (int i = 0; i < 4; ++i)
            n.real();
        const double inP = n.real(), inR = n.real();
        ErrPrintf(log,
                  "->%u,%u,%02.07f,%02.07f,%02.07f,%02.07f (%02.02f,%02.02f) Soglie: PWIN %02.01f, "
                  "Corrente: %02.01f, REFL: %02.01f, FWD: %02.01f\n",
                  r.freqLow, r.freqAux, double{r.kFwd}, double{r.kRefl}, double{r.kPwin},
                  double{r.kReflFwd}, inP, inR, double{r.maxPwin}, double{r.maxCorrente},
                  double{r.maxRefl}, double{r.maxFwd});
        ErrPrintf(log, "\ttunepar: %d %d, %d %d, %d %d, %d %d, %d %d, step:%d\n", r.tunePresetL[0],
                  r.tunePresetC[0], r.tunePresetL[1], r.tunePresetC[1], r.tunePresetL[2],
                  r.tunePresetC[2], r.tunePresetL[3], r.tunePresetC[3], r.tunePresetL[4],
                  r.tunePresetC[4], r.step);
    }
    // Table and count change under one lock, so a reader that holds confMut never finds a count
    // that belongs to another table.
    std::lock_guard lock(works.confMut);
    works.confTab = std::move(rows);
    works.confRows = static_cast<int32_t>(works.confTab.size());
}

// Every row is disabled first, so a file with fewer lines than kFilterRows leaves the remaining
// rows disabled; lines beyond kFilterRows are not read.
void LoadTabFiltri(Works& works) {
    Log& log = *works.sys.log;
    for (FilterRow& row : works.tabFiltri)
        row.enabled = 0;
    std::string text;
    if (!ReadWholeFile(works.sys.paths.of(kFilterFile), text)) {
        ErrPrintf(log, "Filter File not FOUND!!\n");
        return;
    }
    int count = 0;
    for (std::string_view unread = text; !unread.empty() && count < kFilterRows;) {
        const std::string_view line = NextTableLine(unread);
        // A semicolon line does not advance count, so it can stand between rows without shifting
        // the filter numbers; an empty line does take a row.
        if (!line.empty() && line[0] == ';') continue;
        TableNumbers n(line);
        FilterRow& row = works.tabFiltri[count];
        row.freqLow = n.anyBase();
        row.freqHigh = n.anyBase();
        row.enabled = static_cast<uint8_t>(n.decimal(LONG_MIN, LONG_MAX));
        // A row with a number out of range keeps its place (row k drives filter k) unused.
        if (n.bad()) row.enabled = 0;
        ErrPrintf(log, "Filter %i %ld,%ld,%x\n", count, static_cast<long>(row.freqLow),
                  static_cast<long>(row.freqHigh), static_cast<unsigned>(row.enabled));
        ++count;
    }
}
