// The reach study: loads drawn from a seed, each tuned in the simulated station with the
// search as given and with the refinement, and each solved by brute force over the whole
// grid. Prints the table; --rows adds one line per load; --picture writes what
// reach_pictures.py draws for one load.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "reach/ReachStudy.h"

namespace {

// The defaults of a plain run. A negative picture index means the whole study. The target steers
// only the tunes; the summary counts at SWR 1.5 and 2.0 whatever it is.
struct Args {
    uint32_t seed = 20;
    int loads = 240;
    float target = 1.5f;
    int jobs = 4;
    bool rows = false;
    int picture = -1;
    std::string out = "reach";
};

// Fills a from the arguments, later ones overriding earlier ones. An option that lacks its value
// falls through to the last branch and fails like an unknown one. Text that is no number reads as
// 0, so a load count of that kind is refused at the end.
bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rows") {
            a.rows = true;
        } else if (arg == "--seed" && hasValue) {
            a.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--loads" && hasValue) {
            a.loads = std::atoi(argv[++i]);
        } else if (arg == "--target" && hasValue) {
            a.target = std::strtof(argv[++i], nullptr);
        } else if (arg == "--jobs" && hasValue) {
            // At least one job, which is the calling thread itself.
            a.jobs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--picture" && hasValue) {
            a.picture = std::atoi(argv[++i]);
        } else if (arg == "--out" && hasValue) {
            a.out = argv[++i];
        } else {
            return false;
        }
    }
    return a.loads > 0;
}

// One row per recorded reading, in order, repeated words included. The SWR is worked out anew from
// the model for each word; it is not the value the search read.
void writePath(const std::string& file, const ReachLoad& load, const ReachRun& run) {
    std::ofstream out(file);
    out << "c l mode swr\n";
    for (uint32_t word : run.path) {
        const TunerSetting s = DecodeTunerWord(word);
        out << s.c << ' ' << s.l << ' ' << s.mode << ' ' << SwrOfSetting(load, s) << '\n';
    }
}

// The SWR of every C and L of both networks, as 32-bit floats, network by network, L by L.
void writeGrid(const std::string& file, const ReachLoad& load) {
    // Raw floats in the machine's byte order without a header, 2 * 512 * 512 * 4 = 2,097,152
    // bytes. The value of a setting starts at byte 4 * (((mode - 1) * 512 + l) * 512 + c), so a
    // change of the loop order changes the format for its reader.
    std::ofstream out(file, std::ios::binary);
    for (int mode = 1; mode <= 2; ++mode) {
        for (int l = 0; l < 512; ++l) {
            for (int c = 0; c < 512; ++c) {
                const float swr = static_cast<float>(SwrOfSetting(load, {c, l, mode}));
                out.write(reinterpret_cast<const char*>(&swr), sizeof swr);
            }
        }
    }
}

}  // namespace

// Runs either the picture of one load or the whole study. Returns 2 for arguments it cannot use,
// including a picture index beyond the loads, and 0 otherwise.
int main(int argc, char** argv) {
    Args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr,
                     "usage: zibyop-reach [--seed N] [--loads N] [--target SWR] [--jobs N] "
                     "[--rows] [--picture INDEX --out PREFIX]\n");
        return 2;
    }
    const auto loads = DrawReachLoads(a.seed, a.loads);
    if (a.picture >= 0) {
        if (a.picture >= a.loads) return 2;
        // The index is the one in the # column of the rows table for the same seed. With the
        // default seed, index 30 is the same load whether 40 or 240 are drawn.
        const ReachLoad& load = loads[static_cast<size_t>(a.picture)];
        // A study of this single load, solved entirely on this thread; its result is row 0.
        const auto rows = RunReachStudy({load}, a.target, 1);
        writeGrid(a.out + "-grid.f32", load);
        writePath(a.out + "-given.txt", load, rows[0].given);
        writePath(a.out + "-refined.txt", load, rows[0].refined);
        char title[256];
        std::snprintf(title, sizeof title,
                      "%s: grid best %.2f, search as given %.2f in %d readings, with the "
                      "refinement %.2f in %d",
                      load.name().c_str(), rows[0].grid.swr, rows[0].given.swr,
                      rows[0].given.readings, rows[0].refined.swr, rows[0].refined.readings);
        // The temporary stream is closed at the end of the statement, so the title file is
        // complete before the program goes on.
        std::ofstream(a.out + "-title.txt") << title << '\n';
        std::printf("%s\n", title);
        return 0;
    }
    // The rows come back in the order of the loads, however the threads shared the work.
    const auto rows = RunReachStudy(loads, a.target, a.jobs);
    if (a.rows) {
        std::printf(
            "| # | load | grid best (C, L, mode) | given SWR, readings | refined SWR, "
            "readings |\n|---|---|---|---|---|\n");
        for (size_t i = 0; i < rows.size(); ++i) {
            const ReachRow& r = rows[i];
            // The runs hold packed tuner words, while the grid's best already holds C, L and mode;
            // decoding puts all three in the same form.
            const TunerSetting g = DecodeTunerWord(r.given.word);
            const TunerSetting f = DecodeTunerWord(r.refined.word);
            std::printf(
                "| %zu | %s | %.3f (%d, %d, %d) | %.3f (%d, %d, %d), %d | %.3f (%d, %d, "
                "%d), %d |\n",
                i, r.load.name().c_str(), r.grid.swr, r.grid.at.c, r.grid.at.l, r.grid.at.mode,
                r.given.swr, g.c, g.l, g.mode, r.given.readings, r.refined.swr, f.c, f.l, f.mode,
                r.refined.readings);
        }
        std::printf("\n");
    }
    // The summary is printed with or without the rows.
    const ReachFigures f = SumUpReach(rows);
    std::printf("seed %u, target %.2f\n\n%s", a.seed, a.target, ReachTable(f).c_str());
    std::printf("\nrefinement worse than the search as given: %d; tunes that did not end: %d\n",
                f.refinedWorse, f.notEnded);
    return 0;
}
