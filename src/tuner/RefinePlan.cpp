#include "tuner/RefinePlan.h"

namespace {

constexpr int kTop = 511;  // C and L are 9-bit steps
// First step of the line search over L, and the largest step over C.
constexpr int kFirstLStep = 8;
// A first step of 1 in C is lost on the low bands, where one step changes the match by less
// than a reading shows; 4 finds the way there and shrinks to 1 where it must.
constexpr int kFirstCStep = 4;
constexpr int kLargestCStep = 64;
// Above this SWR a start is too far from a match for a local search: outside the small
// region of a match every setting reads alike, so L is first read on a ladder.
constexpr float kFar = 3.0f;
// L on a ladder of ratio about 1.4, for a start far from any match.
constexpr int kLadder[] = {0,  1,  2,  3,  4,   6,   8,   11,  16, 23,
                           32, 45, 64, 90, 128, 181, 256, 362, 511};

// A value of the search: a reading, or the setting that must be read first.
struct Value {
    float swr = 0;
    bool pending = false;
};

class Plan {
  public:
    explicit Plan(const RefineReadings& readings) : readings_(readings) {}

    std::optional<RefineSetting> next() const { return next_; }

    // A reading; the first one missing becomes the next setting to read.
    Value read(const RefineSetting& s) {
        if (auto swr = readings_.find(s)) return {*swr, false};
        if (!next_) next_ = s;
        return {0, true};
    }

    struct Line {
        int l = 0;
        Value v;
    };

    // The best L for one C, from l0: steps of kFirstLStep while they gain, halved when
    // neither way gains, down to 1.
    Line bestL(int network, int c, int l0) {
        Line best{l0, read({network, c, l0})};
        if (best.v.pending) return best;
        int step = kFirstLStep, way = 1;
        while (step >= 1) {
            bool moved = false;
            for (int d : {way, -way}) {
                const int l = best.l + d * step;
                if (l < 0 || l > kTop) continue;
                const Value v = read({network, c, l});
                if (v.pending) return {l, v};
                if (v.swr < best.v.swr) {
                    best = {l, v};
                    way = d;
                    moved = true;
                    break;
                }
            }
            if (!moved) step /= 2;
        }
        return best;
    }

    // The best C, each C with its best L: steps that double while they gain and halve when
    // neither way gains. Each line over L starts from the best L found so far.
    Value search(int network, int c0, int l0) {
        struct Point {
            int c;
            Line line;
        };
        Value start = read({network, c0, l0});
        if (start.pending) return start;
        if (start.swr > kFar) {
            for (int l : kLadder) {
                const Value v = read({network, c0, l});
                if (v.pending) return v;
                if (v.swr < start.swr) {
                    start = v;
                    l0 = l;
                }
            }
        }
        Point best{c0, bestL(network, c0, l0)};
        if (best.line.v.pending) return best.line.v;
        int step = kFirstCStep, way = 1;
        while (step >= 1) {
            bool moved = false;
            for (int d : {way, -way}) {
                const int c = best.c + d * step;
                if (c < 0 || c > kTop) continue;
                const Line line = bestL(network, c, best.line.l);
                if (line.v.pending) return line.v;
                if (line.v.swr < best.line.v.swr) {
                    best = {c, line};
                    way = d;
                    moved = true;
                    break;
                }
            }
            step = moved ? (step * 2 > kLargestCStep ? kLargestCStep : step * 2) : step / 2;
        }
        return best.line.v;
    }

  private:
    const RefineReadings& readings_;
    std::optional<RefineSetting> next_;
};

}  // namespace

void RefineReadings::add(const RefineSetting& s, float swr) {
    readings_[key(s)] = swr;
}

std::optional<float> RefineReadings::find(const RefineSetting& s) const {
    const auto it = readings_.find(key(s));
    if (it == readings_.end()) return std::nullopt;
    return it->second;
}

uint32_t RefineReadings::key(const RefineSetting& s) {
    return (static_cast<uint32_t>(s.network) << 20) | (static_cast<uint32_t>(s.c) << 10) |
           static_cast<uint32_t>(s.l);
}

std::optional<RefineSetting> RefineNext(const RefineReadings& readings, const RefineStart& start) {
    Plan plan(readings);
    for (int network : start.networks) {
        if (plan.search(network, start.c, start.l).pending) break;
    }
    return plan.next();
}
