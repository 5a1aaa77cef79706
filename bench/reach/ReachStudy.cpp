/*
 * Runs the study and turns its rows into counts, percentiles and a Markdown table. Helper threads
 * search the grids while the calling thread performs the tunes one by one, then joins in with the
 * grids that remain. Each row is filled from both sides, and the rows are summed up only after all
 * threads have ended. The counts kept in the figures become percentages only when the table is
 * written.
 */
#include "reach/ReachStudy.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// SWR limits of the counts, both inclusive. The table's headings spell out the same numbers and
// must change with them.
constexpr double kGood = 1.5, kFair = 2.0;

// The reading count below which share of the runs lie (nearest rank).
int percentile(std::vector<int> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Adding just under 1 before the cut rounds up: of 3 values the median is rank 2 (1.5 becomes
    // 2.499999), and of 240 values the 95th percentile is rank 228.
    const size_t rank = static_cast<size_t>(share * static_cast<double>(values.size()) + 0.999999);
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// A zero whole gives 0.0 % instead of a division by zero; this happens when the grid brings no
// load to 1.5. 150 of 240 reads 62.5 % (150/240).
std::string percent(int part, int whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %% (%d/%d)", whole ? 100.0 * part / whole : 0.0, part,
                  whole);
    return text;
}

}  // namespace

std::vector<ReachRow> RunReachStudy(const std::vector<ReachLoad>& loads, float target, int jobs) {
    // Sized once, before any thread starts. The threads write only the grid member of a row and
    // the tunes the other members, so no lock is needed as long as the vector does not grow.
    std::vector<ReachRow> rows(loads.size());
    std::atomic<size_t> next{0};
    auto solve = [&] {
        // The atomic counter hands each index to one thread. A slow load holds up only the thread
        // that took it.
        for (size_t i = next++; i < loads.size(); i = next++)
            rows[i].grid = BestOnGrid(loads[i]);
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread is the last worker: 4 jobs start 3 threads.
    for (int j = 1; j < jobs; ++j)
        workers.emplace_back(solve);
    for (size_t i = 0; i < loads.size(); ++i) {
        rows[i].load = loads[i];
        // The options not named keep their defaults: reading limit index 0 and no press of the
        // tune key.
        rows[i].given = TuneInStation(loads[i], {.refine = false, .target = target});
        rows[i].refined = TuneInStation(loads[i], {.refine = true, .target = target});
    }
    solve();
    // The threads use rows, next and loads by reference, so they must end before this function
    // returns.
    for (std::thread& t : workers)
        t.join();
    return rows;
}

ReachFigures SumUpReach(const std::vector<ReachRow>& rows) {
    ReachFigures f;
    std::vector<int> given, refined;
    for (const ReachRow& r : rows) {
        ++f.loads;
        const bool reachable = r.grid.swr <= kGood;
        f.gridTo15 += reachable;
        f.gridTo20 += r.grid.swr <= kFair;
        f.givenTo15 += r.given.swr <= kGood;
        f.givenTo20 += r.given.swr <= kFair;
        f.refinedTo15 += r.refined.swr <= kGood;
        f.refinedTo20 += r.refined.swr <= kFair;
        // Only loads the grid itself brings to 1.5 count here, so the share of gridTo15 cannot
        // pass 100 %.
        f.givenReach += reachable && r.given.swr <= kGood;
        f.refinedReach += reachable && r.refined.swr <= kGood;
        // The small margin keeps rounding differences from counting as worse.
        f.refinedWorse += r.refined.swr > r.given.swr + 1e-9;
        f.notEnded += !r.given.ended || !r.refined.ended;
        // Tunes that did not end are included, with the readings they had taken.
        given.push_back(r.given.readings);
        refined.push_back(r.refined.readings);
    }
    f.givenMedian = percentile(given, 0.5);
    f.givenP95 = percentile(given, 0.95);
    f.refinedMedian = percentile(refined, 0.5);
    f.refinedP95 = percentile(refined, 0.95);
    return f;
}

std::string ReachTable(const ReachFigures& f) {
    std::string t;
    char line[320];
    t += "| over " + std::to_string(f.loads) +
         " loads | SWR <= 1.5 | SWR <= 2.0 | of the grid's <= 1.5 | readings median | readings "
         "95th percentile |\n|---|---|---|---|---|---|\n";
    std::snprintf(line, sizeof line, "| whole grid (brute force) | %s | %s | - | - | - |\n",
                  percent(f.gridTo15, f.loads).c_str(), percent(f.gridTo20, f.loads).c_str());
    t += line;
    std::snprintf(line, sizeof line, "| search as given | %s | %s | %s | %d | %d |\n",
                  percent(f.givenTo15, f.loads).c_str(), percent(f.givenTo20, f.loads).c_str(),
                  percent(f.givenReach, f.gridTo15).c_str(), f.givenMedian, f.givenP95);
    t += line;
    std::snprintf(line, sizeof line, "| search and refinement | %s | %s | %s | %d | %d |\n",
                  percent(f.refinedTo15, f.loads).c_str(), percent(f.refinedTo20, f.loads).c_str(),
                  percent(f.refinedReach, f.gridTo15).c_str(), f.refinedMedian, f.refinedP95);
    t += line;
    return t;
}
