// The refinement in the simulated station: each load tuned with the link's exchanges against
// the simulated tuner and antenna, as the reach study does.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Works.h"
#include "reach/ReachTune.h"

namespace {

uint32_t fingerprint(const std::vector<uint32_t>& words) {
    uint32_t h = 2166136261u;  // FNV-1a over the words' bytes
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            h ^= (w >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    }
    return h;
}

ReachLoad antenna(AntennaKind kind, int32_t hz) {
    ReachLoad load;
    load.kind = kind;
    load.hz = hz;
    return load;
}

ReachLoad fixedLoad(double r, double x, int32_t hz) {
    ReachLoad load;
    load.fixed = true;
    load.z = {r, x};
    load.hz = hz;
    return load;
}

// Each load with what the search did before the refinement existed (its readings, the word it
// left in force and a fingerprint of the words its readings showed, in order), and the SWR
// the refinement reached when this table was written. Every one of these loads can be
// brought to 1.5 or better over the whole grid.
struct LoadCase {
    ReachLoad load;
    float target;
    int readings;
    uint32_t word;
    uint32_t path;
    double refined;
};

const LoadCase kLoads[] = {
    {antenna(AntennaKind::kShortVertical, 7100000), 1.5f, 98, 0x880A08, 0xE936A2C5, 1.0566},
    {antenna(AntennaKind::kShortVertical, 5264000), 0.0f, 167, 0xA82822, 0xDBE9E7B3, 1.4675},
    {antenna(AntennaKind::kDipole, 10120000), 1.5f, 115, 0x04AA94, 0x86EDEDB3, 1.3096},
    {antenna(AntennaKind::kDipole, 14903000), 1.5f, 50, 0x04A0B6, 0x1B4874AB, 1.4672},
    {antenna(AntennaKind::kDipole, 21200000), 0.0f, 42, 0x04200A, 0x913942CD, 1.1638},
    {antenna(AntennaKind::kDipole, 45625000), 1.5f, 147, 0x802A00, 0x680C3FB0, 1.2161},
    {antenna(AntennaKind::kLongWire, 5508000), 1.5f, 52, 0x800000, 0x864CD0FD, 1.2420},
    {antenna(AntennaKind::kLongWire, 6136000), 0.0f, 170, 0x2CAA0A, 0xA83F8B05, 1.3448},
    {antenna(AntennaKind::kLongWire, 14100000), 1.5f, 13, 0x802800, 0xBFC20F9D, 1.3003},
    {antenna(AntennaKind::kLongWire, 18100000), 1.5f, 92, 0x0C0288, 0x121C8E39, 1.3583},
    {fixedLoad(200, 0, 3600000), 1.5f, 59, 0x04322A, 0xF06E3D87, 1.3055},
    {fixedLoad(25, -75, 28500000), 0.0f, 36, 0x800080, 0x3D22F687, 1.3186},
};

constexpr int kDefaultLimit = 600;

TEST(TuneRefine, OffTheSearchReadsAndEndsExactlyAsItAlwaysHas) {
    for (const LoadCase& c : kLoads) {
        SCOPED_TRACE(c.load.name());
        const ReachRun off = TuneInStation(c.load, {.refine = false, .target = c.target});
        EXPECT_EQ(off.readings, c.readings);
        EXPECT_EQ(off.searchReadings, c.readings);
        EXPECT_EQ(off.word, c.word);
        EXPECT_EQ(fingerprint(off.path), c.path);
    }
}

TEST(TuneRefine, OnItKeepsTheSweepsAndNeverEndsWorseOrBeyondTheLimit) {
    for (const LoadCase& c : kLoads) {
        SCOPED_TRACE(c.load.name());
        EXPECT_LE(BestOnGrid(c.load).swr, 1.5);
        const ReachRun off = TuneInStation(c.load, {.refine = false, .target = c.target});
        const ReachRun on = TuneInStation(c.load, {.refine = true, .target = c.target});
        // The sweeps read what they read without it; the refinement only comes after them.
        ASSERT_EQ(on.searchReadings, c.readings);
        const std::vector<uint32_t> sweeps(on.path.begin(), on.path.begin() + on.searchReadings);
        EXPECT_EQ(fingerprint(sweeps), c.path);
        EXPECT_TRUE(on.ended);
        EXPECT_LE(on.readings, kDefaultLimit);
        EXPECT_LE(on.swr, off.swr + 1e-9);
        EXPECT_LE(on.swr, c.refined * 1.02);
        // A search whose sweeps met the goal takes no reading more.
        if (off.swr <= 1.5) {
            EXPECT_EQ(on.readings, off.readings);
        }
        // The same end: stored, no fault, the transceiver asked back to receive.
        EXPECT_TRUE(on.stored);
        EXPECT_FALSE(on.limitFault);
        EXPECT_FALSE(on.maxSwrFault);
        EXPECT_TRUE(on.toReceive);
    }
}

struct RefineLimitCase {
    int maxCicli;
    int limit;
    bool belowSix;  // what the refinement reaches within the limit
};

TEST(TuneRefine, ItEndsAtTheReadingLimitAsTheSweepsEndAndNotAsATimeout) {
    // The sweeps take 52 readings here (best 84) and the refinement 158 more to reach 1.24;
    // within 100 readings it is still above 6, within 200 below.
    const ReachLoad load = antenna(AntennaKind::kLongWire, 5508000);
    const ReachRun off = TuneInStation(load, {.refine = false});
    for (const RefineLimitCase c :
         {RefineLimitCase{4, 100, false}, RefineLimitCase{3, 200, true}}) {
        SCOPED_TRACE(c.limit);
        const ReachRun on = TuneInStation(load, {.refine = true, .maxCicli = c.maxCicli});
        EXPECT_TRUE(on.ended);
        EXPECT_EQ(on.readings, c.limit);
        EXPECT_FALSE(on.limitFault);
        EXPECT_LE(on.swr, off.swr + 1e-9);
        // Judged like the end of the sweeps: stored at 6 or below, Max SWR above.
        EXPECT_EQ(on.swr <= 6.0, c.belowSix);
        EXPECT_EQ(on.stored, c.belowSix);
        EXPECT_EQ(on.maxSwrFault, !c.belowSix);
    }
}

TEST(TuneRefine, ABestAboveSixAfterTheRefinementRaisesMaxSwrAndStoresNothing) {
    // A dipole on 160 m that no setting brings below 8.
    const ReachLoad load = antenna(AntennaKind::kDipole, 2540000);
    ASSERT_GT(BestOnGrid(load).swr, 6.0);
    const ReachRun off = TuneInStation(load, {.refine = false});
    const ReachRun on = TuneInStation(load, {.refine = true});
    EXPECT_GT(on.readings, off.readings);
    EXPECT_LE(on.readings, kDefaultLimit);
    EXPECT_LE(on.swr, off.swr + 1e-9);
    EXPECT_TRUE(on.maxSwrFault);
    EXPECT_FALSE(on.limitFault);
    EXPECT_FALSE(on.stored);
    EXPECT_TRUE(on.toReceive);
}

TEST(TuneRefine, TheTuneKeyEndsItWithoutStoring) {
    const ReachLoad load = antenna(AntennaKind::kDipole, 10120000);
    const ReachRun on = TuneInStation(load, {.refine = true, .keyAtReadings = 120});
    EXPECT_TRUE(on.ended);
    EXPECT_EQ(on.searchReadings, 115);
    EXPECT_EQ(on.readings, 120);
    EXPECT_FALSE(on.stored);
    EXPECT_FALSE(on.limitFault);
    EXPECT_FALSE(on.maxSwrFault);
    EXPECT_TRUE(on.toReceive);
}

}  // namespace
