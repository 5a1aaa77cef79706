#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "amp/Temperature.h"
#include "core/CommandQueue.h"
#include "core/TableNumbers.h"
#include "core/Works.h"
#include "platform/Files.h"

namespace {

constexpr const char* kFanFile = "/opt/set/ventola.txt";
constexpr size_t kMaxLine = 255;  // longer lines are cut, never split into two rows
constexpr int32_t kFanFullSpeed = 100;

// The file's lines without their line ends; a last line without its line feed counts too.
std::vector<std::string> fileLines(const std::string& content) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.size() > kMaxLine) line.resize(kMaxLine);
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// "temperature percent": a decimal temperature, white space, the percentage truncated to a
// whole number; what follows the two numbers is ignored. A line without both numbers (blank,
// cut short, garbage) is no row: read as 0 °C and 0 % it would stop the fan.
enum class FanLine { kRow, kNotARow, kOutOfRange };

FanLine parseRow(const std::string& line, FanRow& row) {
    TableNumbers n(line);
    row.temp = n.real();
    const bool temperatureFound = n.found();
    const double percent = n.realDouble();
    const bool percentFound = n.found();
    if (n.bad()) return FanLine::kOutOfRange;
    if (!temperatureFound || !percentFound) return FanLine::kNotARow;
    // The fan command carries three digits; a speed is 0..100 %.
    row.percent = static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
    return FanLine::kRow;
}

}  // namespace

std::vector<FanRow> ParseVentolaTable(Works& works, std::string_view content) {
    Log& log = *works.sys.log;
    struct NumberedLine {
        int number;
        std::string text;
    };
    std::vector<NumberedLine> rows;
    int number = 0;
    for (std::string& line : fileLines(std::string(content))) {
        ++number;
        if (!line.empty() && line.front() == ';') continue;
        rows.push_back({number, std::move(line)});
    }
    ErrPrintf(log, "N row Ventola File %d \n", static_cast<int>(rows.size()));
    ErrPrintf(log, "Setup3 \n");
    std::vector<FanRow> table;
    table.reserve(rows.size());
    for (const NumberedLine& line : rows) {
        FanRow row;
        switch (parseRow(line.text, row)) {
            case FanLine::kOutOfRange:
                LogPrintf(log, kLogError, "%s: row refused, a number out of range", kFanFile);
                continue;
            case FanLine::kNotARow:
                LogAndErrPrintf(log, kLogError, ErrEnd::Newline,
                                "%s: line %d skipped, not a temperature and a fan speed", kFanFile,
                                line.number);
                continue;
            case FanLine::kRow:
                break;
        }
        table.push_back(row);
        ErrPrintf(log, "->t:%.02f: %d \n", row.temp, row.percent);
    }
    if (table.empty()) {
        // A fan table that is there but unreadable must not leave the amplifier uncooled.
        LogAndErrPrintf(log, kLogError, ErrEnd::Newline,
                        "%s: no valid row, the fan runs at full speed", kFanFile);
        table.push_back(FanRow{.temp = 0.0f, .percent = kFanFullSpeed});
    }
    // Coolest row first, so that a table written out of order (or twice over) still gives
    // each speed from the lowest temperature that asks for it.
    std::stable_sort(table.begin(), table.end(),
                     [](const FanRow& a, const FanRow& b) { return a.temp < b.temp; });
    return table;
}

void ReadVentolaFile(Works& works) {
    Log& log = *works.sys.log;
    std::string content;
    if (!ReadWholeFile(works.sys.paths.of(kFanFile), content)) {
        ErrPrintf(log, "Ventola File not FOUND!!");
        LogPrintf(log, kLogError, "can't open %s", kFanFile);
        works.fanTab.clear();
        works.fanRows = 0;
        return;
    }
    works.fanTab = ParseVentolaTable(works, content);
    works.fanRows = static_cast<int32_t>(works.fanTab.size());
}

float SearchTemperatureFromVentola(Works& works, int percent) {
    const int rows = std::min<int>(works.fanRows, static_cast<int>(works.fanTab.size()));
    for (int i = 0; i < rows; ++i) {
        if (works.fanTab[i].percent == percent) return works.fanTab[i].temp;
    }
    return 0.0f;
}

void searchPercentVentola(Works& works) {
    const int rows = std::min<int>(works.fanRows, static_cast<int>(works.fanTab.size()));
    if (rows <= 0) return;
    const std::vector<FanRow>& tab = works.fanTab;
    const float t = std::max(works.temp1.load(), works.temp2.load());

    // The fastest speed of any row at or below the temperature (below every row: the coolest
    // row's). For an ascending table this is the row whose interval holds the temperature,
    // and the last row's above it; no row of an odd or damaged table can make the fan slower
    // than its other rows ask for.
    int32_t percent = -1;
    int coolest = 0;
    for (int i = 0; i < rows; ++i) {
        if (tab[i].temp <= t) percent = std::max(percent, tab[i].percent);
        if (tab[i].temp < tab[coolest].temp) coolest = i;
    }
    if (percent < 0) percent = tab[coolest].percent;
    works.fanPct = percent;

    const int32_t sent = works.fanPctSent;
    if (percent == sent) return;
    const float sentRowTemp = SearchTemperatureFromVentola(works, sent);
    // Faster at once; slower only once cooled Isteresi2 degrees below the current speed's row.
    if (sent < percent || t < sentRowTemp - static_cast<float>(works.Isteresi2.load())) {
        IncPNTIn_CMDLinear(kCmdFan, works);
        works.fanPctSent = percent;
        ErrPrintf(*works.sys.log, "---> VENTOLA: %d (%02.02f°C)\n", percent, t);
    }
}
