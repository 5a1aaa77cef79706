#include "tuner/TuneMemory.h"

const AtuStep tabAtuStep[23] = {
    {0, 2000},         {1800000, 2000},   {2000000, 4000},   {3500000, 4000},   {4000000, 5000},
    {5330000, 5000},   {5400000, 5000},   {7000000, 5000},   {7300000, 5000},   {10100000, 10000},
    {10150000, 10000}, {14000000, 10000}, {14350000, 10000}, {18000000, 10000}, {18170000, 10000},
    {21000000, 20000}, {21500000, 25000}, {24850000, 25000}, {25000000, 25000}, {28000000, 25000},
    {29700000, 50000}, {50000000, 50000}, {54000000, -1},
};

namespace {

constexpr int kLastSegment = 21;

int segmentCount(int s) {
    return (tabAtuStep[s + 1].freq - tabAtuStep[s].freq) / tabAtuStep[s].step;
}

}  // namespace

int AtuIdxSearch(int32_t freq, int32_t& lower, int32_t& upper, int& first, int& end) {
    int s = 0;
    first = 0;
    while (s < kLastSegment && !(tabAtuStep[s].freq <= freq && freq < tabAtuStep[s + 1].freq)) {
        first += segmentCount(s);
        ++s;
    }
    lower = tabAtuStep[s].freq;
    upper = tabAtuStep[s + 1].freq;
    const int32_t step = tabAtuStep[s].step;
    // 64 bits: a frequency near the top of the 32-bit range must not overflow the rounding.
    int index = first + static_cast<int>((int64_t{freq} - lower + step / 2) / step);
    if (freq > upper) ++index;
    end = first + segmentCount(s);
    return index;
}

int AtuIdxSearch(int32_t freq) {
    int32_t lower = 0, upper = 0;
    int first = 0, end = 0;
    return AtuIdxSearch(freq, lower, upper, first, end);
}

long AtuFreqfromIdx(int index) {
    if (index < 0) return 0;
    int first = 0;
    for (int s = 0; s < kLastSegment; ++s) {
        const int end = first + segmentCount(s);
        if (index <= end) {
            return tabAtuStep[s].freq + static_cast<long>(index - first) * tabAtuStep[s].step;
        }
        first = end;
    }
    // Above the table the index search adds one to its rounding: undo it, and give the index
    // just past the table a frequency just past it, as 54,000,000 Hz itself is the table's end.
    const long from = tabAtuStep[kLastSegment].freq;
    const long top = tabAtuStep[kLastSegment + 1].freq;
    const long step = tabAtuStep[kLastSegment].step;
    const int end = first + segmentCount(kLastSegment);
    if (index <= end) return from + static_cast<long>(index - first) * step;
    const long freq = from + static_cast<long>(index - first - 1) * step;
    return freq > top ? freq : top + 1;
}
