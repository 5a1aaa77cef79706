/*
 * Checks the pure decoding functions behind the two serial links, without threads or ports. The
 * largest part feeds hand-made parameter bodies to DecodeParameterBody and reads the result in
 * TrxParams, which carries state from one call to the next: several cases decode twice to show
 * which fields a body updates and which it leaves alone. The rest covers the frame length, the
 * rotation and scaling of the spectrum, and the frequency in a CAT answer.
 */
#include "links/SerialFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "links/CatFrames.h"

namespace {

// A parameter body of length bytes, all fields at atRest (group markers set, values zero).
std::vector<uint8_t> body(int length = 31) {
    // Bytes beyond the 31 known ones stay 0x30, and a shorter length simply cuts the resting
    // pattern.
    std::vector<uint8_t> b(static_cast<size_t>(length), 0x30);
    const uint8_t atRest[] = {0x80, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x80, 0x40,
                              0x40, 0x80, 0x40, 0x30, 0x30, 0x60, 0x60, 0x30, 0x60, 0x40, 211,
                              0x00, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30};
    std::memcpy(b.data(), atRest, std::min<size_t>(b.size(), sizeof atRest));
    return b;
}

// Writes the frequency as eight hex digits, highest first, into bytes 1 to 8, each as 0x30 plus
// its value. 7'074'000 is 0x006BF0D0 and becomes 30 30 36 3B 3F 30 3D 30. The body must hold at
// least nine bytes.
void setFrequency(std::vector<uint8_t>& b, uint32_t hz) {
    for (int i = 0; i < 8; ++i)
        b[static_cast<size_t>(1 + i)] = static_cast<uint8_t>(0x30 + ((hz >> (28 - 4 * i)) & 15));
}

TEST(FrameLength, DigitsComeLeastSignificantFirst) {
    // For the first row the digits 0, A, 1, 0 count 1, 16, 256 and 4096: 10 * 16 + 1 * 256 = 416.
    // The text gives them in reading order, highest first.
    const struct {
        uint8_t digits[4];
        int length;
        const char* text;
    } cases[] = {
        {{0x30, 0x3A, 0x31, 0x30}, 416, "01A0"},
        {{0x3F, 0x3F, 0x3F, 0x3F}, 0xFFFF, "FFFF"},
        {{0x30, 0x30, 0x30, 0x30}, 0, "0000"},
        {{0x30, 0x30, 0x34, 0x30}, 1024, "0400"},
    };
    for (const auto& c : cases) {
        char text[5];
        EXPECT_EQ(DecodeFrameLength(c.digits, text), c.length) << c.text;
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ParameterBody, NineBytesUpdateOnlyByteZeroAndTheFrequency) {
    TrxParams p{};
    auto full = body();
    full[9] = 0x80 | 0x40 | 3;  // transmitting, mode 3
    full[11] = 0x40 | 6;        // squelch 6
    DecodeParameterBody(p, full.data(), 31, true);
    ASSERT_EQ(p.tx, 1);

    auto shortBody = body(9);
    // Nine bytes are byte 0 and the eight frequency digits. Bit 6 shows up in s0b6 and bit 2 in
    // s0b23, while the transmit state, mode and squelch keep the values of the full body before.
    shortBody[0] = 0x80 | 0x40 | 0x04;
    setFrequency(shortBody, 7'074'000);
    DecodeParameterBody(p, shortBody.data(), 9, false);
    EXPECT_EQ(p.s0b6, 1);
    EXPECT_EQ(p.s0b23, 1);
    EXPECT_EQ(p.freqA, 7'074'000);
    EXPECT_EQ(p.freqActive, 7'074'000);
    EXPECT_EQ(p.tx, 1);
    EXPECT_EQ(p.mode, 3);
    EXPECT_EQ(p.squelch, 6);
}

TEST(ParameterBody, ShorterThanTheFrequencyChangesNothing) {
    TrxParams p{};
    p.freqActive = 14'000'000;
    // Five bytes end in the middle of the digits. Had they been decoded, the resting zeros would
    // have replaced the 14 MHz.
    const auto b = body(5);
    DecodeParameterBody(p, b.data(), 5, false);
    EXPECT_EQ(p.freqActive, 14'000'000);
}

TEST(ParameterBody, VfoRules) {
    // Bit 4 of byte 0 says that the frame carries VFO B, bit 5 that B is active, and bit 0 that
    // the frequency belongs to neither. Each row starts with A at 2 MHz and B at 3 MHz and
    // receives 1 MHz. In the second row B takes the 1 MHz, but the active frequency stays at A's 2
    // MHz.
    const struct {
        uint8_t byte0;
        int32_t freqA, freqB, freqOther, freqActive;
    } cases[] = {
        {0x80, 1'000'000, 3'000'000, 0, 1'000'000},                 // frame of A, A active
        {0x80 | 0x10, 2'000'000, 1'000'000, 0, 2'000'000},          // frame of B, A active
        {0x80 | 0x30, 2'000'000, 1'000'000, 0, 1'000'000},          // frame of B, B active
        {0x80 | 0x01, 2'000'000, 3'000'000, 1'000'000, 1'000'000},  // direct
    };
    for (const auto& c : cases) {
        TrxParams p{};
        p.freqA = 2'000'000;
        p.freqB = 3'000'000;
        // Each decode moves freqLast to freqPrev before storing the new active frequency, so the
        // 42 must turn up there.
        p.freqLast = 42;
        auto b = body();
        b[0] = c.byte0;
        setFrequency(b, 1'000'000);
        DecodeParameterBody(p, b.data(), 31, false);
        EXPECT_EQ(p.freqA, c.freqA) << int(c.byte0);
        EXPECT_EQ(p.freqB, c.freqB) << int(c.byte0);
        EXPECT_EQ(p.freqOther, c.freqOther) << int(c.byte0);
        EXPECT_EQ(p.freqActive, c.freqActive) << int(c.byte0);
        EXPECT_EQ(p.freqPrev, 42);
        EXPECT_EQ(p.freqLast, c.freqActive);
    }
}

TEST(ParameterBody, ModeFollowsTheActiveVfo) {
    TrxParams p{};
    auto b = body();
    b[0] = 0x80 | 0x10;  // frame of B while A is active
    b[9] = 0x80 | 6;
    DecodeParameterBody(p, b.data(), 31, true);
    EXPECT_EQ(p.modeB, 6);
    // A frame of the inactive VFO is stored for that VFO only; the mode in use follows once B
    // becomes active.
    EXPECT_EQ(p.mode, 0);
    b[0] = 0x80 | 0x30;
    DecodeParameterBody(p, b.data(), 31, false);
    EXPECT_EQ(p.mode, 6);
}

TEST(ParameterBody, LevelRule) {
    TrxParams p{};
    auto b = body();
    DecodeParameterBody(p, b.data(), 31, true);  // a first zero stores the default
    EXPECT_EQ(p.squelch, -1);
    EXPECT_EQ(p.volume, 50);
    EXPECT_EQ(p.s13lo, 0);  // no default

    b[11] = 0x40 | 7;
    DecodeParameterBody(p, b.data(), 31, false);
    EXPECT_EQ(p.squelch, 7);
    b[11] = 0x40;
    DecodeParameterBody(p, b.data(), 31, false);
    // A level that falls to zero is kept as its last value with a minus sign, so 7 becomes -7 and
    // the old level is not lost. The repeated zero below must not flip the sign back.
    EXPECT_EQ(p.squelch, -7);
    DecodeParameterBody(p, b.data(), 31, false);
    EXPECT_EQ(p.squelch, -7);

    const int32_t mainVolume = p.volume;
    b[10] = 0x40 | (2 << 4);  // byte 22 now carries the side volume
    b[22] = 0;
    DecodeParameterBody(p, b.data(), 31, false);
    // The zero in byte 22 is the first one for the side volume and so stores its default, 5; the
    // main volume must not take it.
    EXPECT_EQ(p.volumeSide, 5);
    EXPECT_EQ(p.volume, mainVolume);
}

TEST(ParameterBody, GroupWithoutItsMarkerKeepsItsFields) {
    TrxParams p{};
    auto b = body();
    b[9] = 0x80 | 0x40 | 2;
    b[11] = 0x40 | 4;
    DecodeParameterBody(p, b.data(), 31, true);
    // The two groups have opposite markers: byte 9 counts only with bit 7 set, byte 11 only with
    // it clear. Both bytes carry new values here, 5 and 9, which must not be stored.
    b[9] = 0x40 | 5;   // bit 7 clear
    b[11] = 0xC0 | 9;  // bit 7 set
    DecodeParameterBody(p, b.data(), 31, false);
    EXPECT_EQ(p.tx, 1);
    EXPECT_EQ(p.mode, 2);
    EXPECT_EQ(p.squelch, 4);
}

TEST(ParameterBody, ByteFieldsAndSignedOffset) {
    // s21 is byte 21 less 211, so 212 gives 1 and 0 gives -211. The offset is five hex digits,
    // highest first, read as a signed 20-bit number: 7FFFF is 524287, 80000 is -524288 and FFFFF
    // is -1.
    const struct {
        uint8_t b21;
        uint8_t offset[5];
        int32_t s21, offsetHz;
    } cases[] = {
        {211, {0x3F, 0x3F, 0x3F, 0x3F, 0x3F}, 0, -1},
        {0, {0x38, 0x30, 0x30, 0x30, 0x30}, -211, -524288},
        {255, {0x37, 0x3F, 0x3F, 0x3F, 0x3F}, 44, 524287},
        {212, {0x30, 0x37, 0x35, 0x33, 0x30}, 1, 0x7530},
    };
    for (const auto& c : cases) {
        TrxParams p{};
        auto b = body();
        b[21] = c.b21;
        std::memcpy(&b[26], c.offset, 5);
        // The digits 2, 5, 8 make 0x258, a shift of 600 Hz.
        b[23] = 0x32;
        b[24] = 0x35;
        b[25] = 0x38;
        DecodeParameterBody(p, b.data(), 31, true);
        EXPECT_EQ(p.s21, c.s21);
        EXPECT_EQ(p.offsetHz, c.offsetHz);
        EXPECT_EQ(p.shiftHz, 0x258);
    }
}

TEST(ParameterBody, SelectedFieldSource) {
    TrxParams p{};
    auto b = body();
    b[12] = 0x80 | (9 << 3);  // bit 2 clear: bits 3-6 of byte 12 plus 1
    b[13] = 0x40 | 3;
    DecodeParameterBody(p, b.data(), 31, true);
    EXPECT_EQ(p.s12sel, 10);
    b[12] = 0x80 | (9 << 3) | 0x04;  // bit 2 set: bits 0-3 of byte 13 plus 5
    DecodeParameterBody(p, b.data(), 31, false);
    EXPECT_EQ(p.s12sel, 8);
}

TEST(Spectrum, RotationStart) {
    // The -524288 row comes to -2796 + 85 = -2711, which is -1687 after one turn and 361 once
    // wrapped into the 1024 bins. A start of 1024 means no rotation.
    const struct {
        int32_t mode, shiftHz, offsetHz;
        int start;
    } cases[] = {
        {6, 600, 0, 88},         // 600 * 0.005333 + 85 = 88.2
        {4, 4095, -30000, 927},  // -21.84 - 160 + 85 = -96.8, plus 1024
        {1, 4095, 0, 85},        // shift counts only in modes 4 and 6
        {1, 0, 200000, 1024},    // beyond the bins: unrotated
        {1, 0, -524288, 361},    // below a full turn: wrapped once more
        {1, 0, -16000, 1023},    // -0.33 truncates toward zero after the turn
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumStart(c.mode, c.shiftHz, c.offsetHz), c.start)
            << c.mode << " " << c.shiftHz << " " << c.offsetHz;
}

TEST(Spectrum, RotatedWindowWraps) {
    std::vector<uint8_t> in(1024);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 7);
    uint8_t out[1024];
    // Output k shows input (88 + k) modulo 1024: the last input bin lands on 935, and 936 begins
    // again at bin 0.
    RotateSpectrum(in.data(), 88, out);
    EXPECT_EQ(out[0], in[88]);
    EXPECT_EQ(out[1023 - 88], in[1023]);
    EXPECT_EQ(out[1024 - 88], in[0]);
    RotateSpectrum(in.data(), kSpectrumBins, out);
    EXPECT_EQ(0, std::memcmp(out, in.data(), 1024));
}

TEST(Spectrum, DbValuesAndFloor) {
    std::vector<uint8_t> in(1024);
    std::iota(in.begin(), in.end(), 0);  // wraps at 256
    float out[854];
    SpectrumToDb(in.data(), 1024, out);
    // The 854 points are the middle of the 1024 bins, (1024 - 854) / 2 = 85 being cut from each
    // end. The last point is bin 85 + 853 = 938.
    EXPECT_FLOAT_EQ(out[0], 85 - 192.0f);
    EXPECT_FLOAT_EQ(out[853], (938 % 256) - 192.0f);
    // With only 100 valid bins the last usable one, 99, lands on point 99 - 85 = 14; the points
    // after it get the floor of -192.
    SpectrumToDb(in.data(), 100, out);
    EXPECT_FLOAT_EQ(out[14], 99 - 192.0f);
    EXPECT_FLOAT_EQ(out[15], -192.0f);
    EXPECT_FLOAT_EQ(out[853], -192.0f);
}

TEST(CatAnswer, BcdFrequency) {
    // The first four bytes hold eight decimal digits in units of 10 Hz: 01 42 34 56 is 1423456 *
    // 10 Hz. A nibble above 9 in either half of a byte gives -1, but the fifth byte is not
    // checked, as the 0xFF row shows. The largest value, 999'999'990, still fits in int32_t.
    const struct {
        uint8_t answer[5];
        int32_t hz;
    } cases[] = {
        {{0x01, 0x42, 0x34, 0x56, 0x01}, 14'234'560},  {{0x01, 0x42, 0x3A, 0x56, 0x01}, -1},
        {{0xA1, 0x42, 0x34, 0x56, 0x01}, -1},          {{0x00, 0x00, 0x00, 0x00, 0xFF}, 0},
        {{0x99, 0x99, 0x99, 0x99, 0x00}, 999'999'990},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CatAnswerFrequency(c.answer), c.hz);
}

}  // namespace
