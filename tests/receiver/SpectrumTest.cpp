/*
 * Checks Spectrum and LevelByte against values worked out independently. Synthetic I/Q blocks go
 * through compute, and the bytes it leaves in fftout are compared with a direct long double sum
 * and with FFTW. The parameterised tests run at both transform sizes, each on a fresh Spectrum
 * that is allocated before it is used. The last test keeps one Spectrum across several calls to
 * follow when its tables are rebuilt.
 */
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "links/Spectrum.h"
#include "platform/Log.h"

namespace {

constexpr long double kPiLong = 3.141592653589793238462643383279502884L;

struct LevelCase {
    const char* name;
    double magnitude;  // after the division by half the points
    // Whole decibels held to -192..50 and shifted up by 192, so the range is 0 to 242.
    uint8_t byte;
};

class SpectrumLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(SpectrumLevel, IsTheTruncatedDecibelsPlus192WithinTheRange) {
    for (int points : {2048, 4096}) {
        // Multiplying by half the points cancels the division inside LevelByte, so one expected
        // byte serves both sizes.
        const double half = points / 2;
        // The same magnitude split between both parts and all in one.
        EXPECT_EQ(LevelByte(GetParam().magnitude * half, 0.0, points), GetParam().byte);
        // Two parts of m/sqrt(2) have the magnitude m again; the negative one shows that the sign
        // does not count.
        const double part = GetParam().magnitude * half / std::sqrt(2.0);
        EXPECT_EQ(LevelByte(-part, part, points), GetParam().byte);
    }
}

// Half is -6.02 dB, cut to -6, which gives 186. Thousand is 60 dB and stops at the ceiling, 50 +
// 192 = 242. AtTheFloor is about -191.7 dB, cut to -191, which gives 1, while 1e-12 is -240 dB, is
// held at -192 and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumLevel,
    testing::Values(LevelCase{"Zero", 0.0, 0}, LevelCase{"Thousand", 1000.0, 242},
                    LevelCase{"One", 1.0, 192}, LevelCase{"Half", 0.5, 186},
                    // -0.5 dB truncates toward zero, to 0 dB, not down to -1.
                    LevelCase{"JustBelowOne", 0.944, 192},
                    LevelCase{"PlusFiftyExactly", 316.3, 242}, LevelCase{"BelowTheFloor", 1e-12, 0},
                    LevelCase{"AtTheFloor", 2.6e-10, 1}),
    [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

// A block of interleaved I, Q values: tones at whole bins over a seeded noise floor.
std::vector<float> block(int points, std::vector<std::pair<int, double>> tones, double noise) {
    // Room for 4,096 pairs at either size; points only sets the period of the tones, so bin b
    // turns b times in that many samples.
    std::vector<float> x(8192);
    uint32_t seed = 99;
    auto uniform = [&seed] {
        // The unsigned product wraps by definition and the seed is fixed, so every call yields the
        // same noise. The upper 24 bits are mapped to -1 up to, but not including, 1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1;
    };
    for (int n = 0; n < 4096; ++n) {
        double i = noise * uniform(), q = noise * uniform();
        for (auto [bin, amplitude] : tones) {
            i += amplitude * std::cos(2 * M_PI * bin * n / points);
            q += amplitude * std::sin(2 * M_PI * bin * n / points);
        }
        x[2 * n] = static_cast<float>(i);
        x[2 * n + 1] = static_cast<float>(q);
    }
    return x;
}

// The window of the spectrum, evaluated on its own.
long double windowAt(int i, int n) {
    // The cosine sum would give 0.00006 here, but the first table entry is exactly 0, and the
    // table test allows only 1e-12 of difference.
    if (i == 0) return 0;
    // Dividing by n - 1 makes the window symmetric, with its last point at the end of the full
    // cosine period.
    const long double a = 2 * kPiLong * i / (n - 1);
    return 0.35875L - 0.48829L * std::cos(a) + 0.14128L * std::cos(2 * a) -
           0.01168L * std::cos(3 * a);
}

class SpectrumSize : public testing::TestWithParam<char> {
  protected:
    // The parameter is the size flag as compute and prepare take it: '0' for 2,048 points, '1' for
    // 4,096.
    int points() const { return GetParam() == '0' ? 2048 : 4096; }
    Spectrum spectrum;
    CapturedLog log;
};

// Every byte against the direct evaluation of the transform's sum in long double: equal,
// but where the exact level sits so close to a whole decibel that rounding may tip it.
TEST_P(SpectrumSize, BytesAreTheDirectSumsLevels) {
    ASSERT_TRUE(spectrum.allocate(log));
    const int n = points();
    const std::vector<float> x = block(n, {{37, 0.6}, {-211, 0.01}, {n / 2 - 3, 0.001}}, 1e-3);
    spectrum.compute(x.data(), GetParam());
    std::vector<std::complex<long double>> windowed(n), turn(n);
    for (int i = 0; i < n; ++i) {
        const long double w = windowAt(i, n);
        windowed[i] = {x[2 * i] * w, x[2 * i + 1] * w};
        turn[i] = std::polar(1.0L, -2 * kPiLong * i / n);
    }
    int nearWhole = 0;
    for (int k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        // The factor for i * k repeats every n, and n is a power of two, so the mask picks the
        // table entry without a division. The largest product, 4095 * 4095, fits an int.
        for (int i = 0; i < n; ++i)
            sum += windowed[i] * turn[(i * k) & (n - 1)];
        sum /= static_cast<long double>(n / 2);
        const long double level = 20 * std::log10(std::abs(sum));
        const long double whole = std::trunc(level);
        const int expected = static_cast<int>(std::clamp<long double>(whole, -192, 50)) + 192;
        // The centre is stored in the middle: with 2,048 points, bin 0 goes to 1024 and bin 1024
        // goes to 0.
        const int position = (k + n / 2) % n;
        // Truncation jumps by a whole step at an integer level, so a tiny difference between
        // double and long double can move the byte by one there.
        if (std::abs(level - std::round(level)) < 1e-9L) {
            ++nearWhole;
            EXPECT_NEAR(spectrum.fftout()[position], expected, 1);
            continue;
        }
        ASSERT_EQ(spectrum.fftout()[position], expected) << "bin " << k;
    }
    // Keeps the looser comparison a rare exception; otherwise it could hide a general error of one
    // decibel.
    EXPECT_LT(nearWhole, 3);
}

// Levels against FFTW's transform of the same windowed block: within 1 dB wherever the bin
// stands above the noise floor (the byte is the level truncated toward zero).
TEST_P(SpectrumSize, LevelsAreWithinOneDecibelOfFftw) {
    ASSERT_TRUE(spectrum.allocate(log));
    const int n = points();
    const std::vector<float> x =
        block(n, {{100, 0.5}, {-640, 0.05}, {5, 0.002}, {900, 0.0003}}, 1e-5);
    spectrum.compute(x.data(), GetParam());
    fftw_complex* in = fftw_alloc_complex(static_cast<size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n));
    // FFTW_ESTIMATE plans without touching the arrays; a measuring plan would overwrite them, so
    // the input would have to be filled afterwards, as it is here.
    fftw_plan plan = fftw_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) {
        const double w = static_cast<double>(windowAt(i, n));
        in[i][0] = x[2 * i] * w;
        in[i][1] = x[2 * i + 1] * w;
    }
    fftw_execute(plan);
    int above = 0;
    for (int k = 0; k < n; ++k) {
        const double level = 20 * std::log10(std::hypot(out[k][0], out[k][1]) / (n / 2));
        if (level < -100) continue;  // the floor: 1e-5 of full scale and its window
        ++above;
        EXPECT_NEAR(spectrum.fftout()[(k + n / 2) % n] - 192, level, 1.0) << "bin " << k;
    }
    // Guards against a loop that skipped every bin and so compared nothing.
    EXPECT_GT(above, 4);
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

TEST_P(SpectrumSize, BinHalfTheSizeIsStoredFirstAndBinZeroInTheMiddle) {
    ASSERT_TRUE(spectrum.allocate(log));
    const int n = points();
    const std::vector<float> nyquist = block(n, {{n / 2, 0.5}}, 0.0);
    spectrum.compute(nyquist.data(), GetParam());
    const uint8_t* out = spectrum.fftout();
    EXPECT_EQ(std::max_element(out, out + n) - out, 0);
    const std::vector<float> dc = block(n, {{0, 0.5}}, 0.0);
    // The second transform is read through the same out pointer, so fftout must keep its buffer
    // between calls.
    spectrum.compute(dc.data(), GetParam());
    EXPECT_EQ(std::max_element(out, out + n) - out, n / 2);
}

TEST_P(SpectrumSize, SendsEverySecondByteOfTheMiddle) {
    ASSERT_TRUE(spectrum.allocate(log));
    const std::vector<float> x = block(points(), {{300, 0.3}, {-50, 0.1}}, 1e-3);
    const int sent = spectrum.compute(x.data(), GetParam());
    // With 2,048 points the bytes sent come from positions 170 to 170 + 2 * 853 = 1876, and the
    // centre, 1024, is byte 427. With 4,096 they run from 341 to 3751, all odd, so the centre at
    // 2048 falls between two bytes.
    const int first = GetParam() == '0' ? 170 : 341;
    ASSERT_EQ(sent, GetParam() == '0' ? 854 : 1706);
    for (int k = 0; k < sent; ++k)
        ASSERT_EQ(spectrum.sent()[k], spectrum.fftout()[first + 2 * k]);
}

TEST_P(SpectrumSize, TablesAreTheWindowAndTheTwiddlesOfTheSize) {
    ASSERT_TRUE(spectrum.allocate(log));
    spectrum.prepare(GetParam());
    const int n = points();
    ASSERT_EQ(spectrum.points(), n);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(spectrum.window()[i], windowAt(i, n), 1e-12);
    for (int k = 0; k < n / 2; ++k) {
        ASSERT_NEAR(spectrum.cosines()[k], std::cos(2 * M_PI * k / n), 1e-12);
        // The sines are stored negated, as the forward transform's exponent needs.
        ASSERT_NEAR(spectrum.sines()[k], -std::sin(2 * M_PI * k / n), 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpectrumSize, testing::Values('0', '1'),
                         [](const testing::TestParamInfo<char>& info) {
                             return info.param == '0' ? "Points2048" : "Points4096";
                         });

TEST(Spectrum, TablesAreRebuiltOnlyWhenTheSizeFlagChanges) {
    Spectrum spectrum;
    CapturedLog log;
    ASSERT_TRUE(spectrum.allocate(log));
    const std::vector<float> x = block(4096, {{10, 0.1}}, 0.0);
    spectrum.compute(x.data(), '0');
    spectrum.compute(x.data(), '0');
    EXPECT_EQ(spectrum.rebuilds(), 1);
    EXPECT_EQ(spectrum.compute(x.data(), '1'), 1706);
    EXPECT_EQ(spectrum.rebuilds(), 2);
    EXPECT_EQ(spectrum.points(), 4096);
    // Going back to a size used before counts as a rebuild too: the tables of only one size are
    // kept.
    EXPECT_EQ(spectrum.compute(x.data(), '0'), 854);
    EXPECT_EQ(spectrum.rebuilds(), 3);
}

}  // namespace
