/*
 * Turns a block of interleaved I/Q floats into level bytes for the remote peer. compute runs
 * prepare, load, transform, reorder, levels and decimate in this order on the same member arrays,
 * so each step relies on what the one before left there. allocate must have succeeded first, since
 * the steps use the arrays without testing them. The tables from prepare stay in use until the
 * flag character changes.
 */
#include "links/Spectrum.h"

#include <cmath>
#include <new>
#include <utility>

#include "platform/Log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLevelFloor = -192, kLevelCeiling = 50;

// Keeps an array that is already there, so calling allocate again after a failure only retries
// what is missing. The elements start at zero.
template <typename T>
bool make(std::unique_ptr<T[]>& array, int count, Log& log, const char* line) {
    if (array != nullptr) return true;
    array.reset(new (std::nothrow) T[static_cast<size_t>(count)]());
    if (array == nullptr) LogPrintf(log, kLogError, "%s", line);
    return array != nullptr;
}

int log2Of(int n) {
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

// Mirrors the low bits of i: with 11 bits, 1 becomes 1024 and 3 becomes 1536.
int reversed(int i, int bits) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
        r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

}  // namespace

uint8_t LevelByte(double re, double im, int points) {
    const double half = points / 2;
    re /= half;
    im /= half;
    const double magnitude = std::sqrt(re * re + im * im);
    // A magnitude of 0 has no logarithm (minus infinity): it is the floor, as any level below it.
    const double level = std::trunc(20.0 * std::log10(magnitude));
    // A NaN or minus infinity passes neither comparison below and keeps this floor. Full scale
    // shows the range: re 1024, im 0 at 2,048 points is magnitude 1, 0 dB, byte 192; the ceiling
    // gives 242.
    int clamped = kLevelFloor;
    if (level > kLevelCeiling)
        clamped = kLevelCeiling;
    else if (level > kLevelFloor)
        clamped = static_cast<int>(level);
    return static_cast<uint8_t>(clamped - kLevelFloor);
}

bool Spectrum::allocate(Log& log) {
    constexpr int n = kMaxPoints;
    // Sized for the larger transform, so a change of size needs no new memory. coeff_ must stay
    // last: allocated() looks at it alone to tell that all the others exist.
    return make(fftr_, n, log, "error allocating fftr buffer") &&
           make(ffti_, n, log, "error allocating ffti buffer") &&
           make(fftout_, n, log, "error allocating fftout buffer") &&
           make(fftoutdec_, n, log, "error allocating fftoutdec buffer") &&
           make(co_, n / 2, log, "error allocating co buffer") &&
           make(si_, n / 2, log, "error allocating si buffer") &&
           make(stageCo_, n, log, "error allocating co buffer") &&
           make(stageSi_, n, log, "error allocating si buffer") &&
           make(coeff_, n, log, "error allocating coeff buffer");
}

void Spectrum::prepare(char enable1600) {
    if (enable1600 == oldEnable1600_ && points_ != 0) return;
    oldEnable1600_ = enable1600;
    const int n = enable1600 == '0' ? 2048 : 4096;
    points_ = n;
    ++rebuilds_;
    coeff_[0] = 0;
    for (int i = 1; i < n; ++i)
        coeff_[i] = 0.35875 - 0.48829 * std::cos(2 * kPi * i / (n - 1)) +
                    0.14128 * std::cos(4 * kPi * i / (n - 1)) -
                    0.01168 * std::cos(6 * kPi * i / (n - 1));
    // The negative sine gives the forward transform. Each twiddle is the previous one turned by
    // this fixed angle.
    const double c = std::cos(2 * kPi / n), s = -std::sin(2 * kPi / n);
    co_[0] = 1;
    si_[0] = 0;
    for (int k = 1; k < n / 2; ++k) {
        co_[k] = co_[k - 1] * c - si_[k - 1] * s;
        si_[k] = co_[k - 1] * s + si_[k - 1] * c;
    }
    // The spans n/2, n/4 ... 1 add up to n - 1, so all stages fit in n entries. For 2,048 points
    // the second stage starts at 1024 and takes every second twiddle.
    for (int span = n / 2, groups = 1, at = 0; span >= 1; at += span, span /= 2, groups *= 2)
        for (int k = 0; k < span; ++k) {
            stageCo_[at + k] = co_[k * groups];
            stageSi_[at + k] = si_[k * groups];
        }
    // The bit reversal's exchanges, found once per size.
    const int bits = log2Of(n);
    swapCount_ = 0;
    for (int i = 0; i < n; ++i) {
        const int r = reversed(i, bits);
        // Takes each pair once; listed from both ends, it would be exchanged twice and end up
        // unchanged.
        if (i < r) {
            swaps_[swapCount_++] = static_cast<uint16_t>(i);
            swaps_[swapCount_++] = static_cast<uint16_t>(r);
        }
    }
}

void Spectrum::load(const float* x) {
    for (int i = 0; i < points_; ++i) {
        fftr_[i] = x[2 * i] * coeff_[i];
        ffti_[i] = x[2 * i + 1] * coeff_[i];
    }
}

void Spectrum::transform() {
    double* __restrict re = fftr_.get();
    double* __restrict im = ffti_.get();
    int at = 0;
    // at must advance exactly as in prepare, or a stage reads another stage's twiddles.
    for (int span = points_ / 2, groups = 1; span >= 1; at += span, span /= 2, groups *= 2) {
        const double* __restrict co = stageCo_.get() + at;
        const double* __restrict si = stageSi_.get() + at;
        for (int base = 0; base < points_; base += 2 * span) {
            double* __restrict ra = re + base;
            double* __restrict ia = im + base;
            double* __restrict rb = ra + span;
            double* __restrict ib = ia + span;
            for (int k = 0; k < span; ++k) {
                // The differences are taken before ra and ia are overwritten with the sums.
                const double dr = ra[k] - rb[k], di = ia[k] - ib[k];
                ra[k] = ra[k] + rb[k];
                ia[k] = ia[k] + ib[k];
                rb[k] = dr * co[k] - di * si[k];
                ib[k] = dr * si[k] + di * co[k];
            }
        }
    }
}

// The transform leaves its bins in bit-reversed order; these exchanges put them in rising order,
// which levels expects.
void Spectrum::reorder() {
    for (int p = 0; p < swapCount_; p += 2) {
        std::swap(fftr_[swaps_[p]], fftr_[swaps_[p + 1]]);
        std::swap(ffti_[swaps_[p]], ffti_[swaps_[p + 1]]);
    }
}

void Spectrum::levels() {
    const int half = points_ / 2;
    for (int i = 0; i < points_; ++i)
        fftout_[(i + half) % points_] = LevelByte(fftr_[i], ffti_[i], points_);
}

int Spectrum::decimate() {
    const bool wide = points_ == 4096;
    const int first = wide ? kWideFirstBin : kNarrowFirstBin;
    const int count = wide ? kWideSent : kNarrowSent;
    // The last bin read is 170 + 2 * 853 = 1876 of 2,048, or 341 + 2 * 1705 = 3751 of 4,096.
    for (int k = 0; k < count; ++k)
        fftoutdec_[k] = fftout_[first + kSentStep * k];
    return count;
}

int Spectrum::compute(const float* x, char enable1600) {
    prepare(enable1600);
    load(x);
    transform();
    reorder();
    levels();
    return decimate();
}
