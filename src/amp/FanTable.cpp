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
// whole number. Whatever does not parse reads as 0, as an empty line does; a number that is
// not finite refuses the row.
bool parseRow(const std::string& line, FanRow& row) {
    TableNumbers n(line);
    row.temp = n.real();
    const double percent = n.realDouble();
    // The fan command carries three digits; a speed is 0..100 %.
    row.percent = static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
    return !n.bad();
}

}  // namespace

std::vector<FanRow> ParseVentolaTable(Works& works, std::string_view content) {
    Log& log = *works.sys.log;
    std::vector<std::string> rows;
    for (std::string& line : fileLines(std::string(content))) {
        if (!line.empty() && line.front() == ';') continue;
        rows.push_back(std::move(line));
    }
    ErrPrintf(log, "N row Ventola File %d \n", static_cast<int>(rows.size()));
    ErrPrintf(log, "Setup3 \n");
    std::vector<FanRow> table;
    table.reserve(rows.size());
    for (const std::string& line : rows) {
        FanRow row;
        if (!parseRow(line, row)) {
            LogPrintf(log, kLogError, "%s: row refused, a number out of range", kFanFile);
            continue;
        }
        table.push_back(row);
        ErrPrintf(log, "->t:%.02f: %d \n", row.temp, row.percent);
    }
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

    int32_t percent = tab[0].percent;
    if (t >= tab[rows - 1].temp) {
        // Hotter than the last row: its speed, the fastest of the table, not the slowest.
        percent = tab[rows - 1].percent;
    } else {
        for (int i = 0; i + 1 < rows; ++i) {
            if (tab[i].temp <= t && t < tab[i + 1].temp) {
                percent = tab[i].percent;
                break;
            }
        }
    }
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
