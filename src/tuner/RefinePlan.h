#pragma once

#include <cstdint>
#include <map>
#include <optional>

// The plan of the refinement, apart from the station: which tuner setting to read next, given
// every reading taken so far. It is written as a plain search that asks for readings; asked
// for one it does not have yet, it stops there, and that setting is the next one to read.
// Run again with the new reading, it takes the same road up to the same point and goes on.
//
// The search: in each network in turn, a line search over L for each C tried, and over C a
// search whose steps grow while it gains and shrink when it does not. C and L are searched
// together because a match in an L network lies at the end of a narrow valley that runs
// slanted across C and L: a step of C alone, or of L alone, climbs its side. A start far from
// any match (above SWR 3) first reads L on a ladder at its C, since away from a match every
// setting reads alike and a local step sees no way down.

struct RefineSetting {
    int network = 1;  // 1 capacitor first, 2 inductor first
    int c = 0;
    int l = 0;
};

// The readings taken so far, by setting; a reading without a carrier is kept as very high.
class RefineReadings {
  public:
    void add(const RefineSetting& s, float swr);
    std::optional<float> find(const RefineSetting& s) const;
    void clear() { readings_.clear(); }
    int size() const { return static_cast<int>(readings_.size()); }

  private:
    static uint32_t key(const RefineSetting& s);
    std::map<uint32_t, float> readings_;
};

// Where the search begins: the networks in the order searched, from one setting.
struct RefineStart {
    int networks[2] = {2, 1};
    int c = 0;
    int l = 0;
};

// The next setting to read, or nothing when the plan is done.
std::optional<RefineSetting> RefineNext(const RefineReadings& readings, const RefineStart& start);
