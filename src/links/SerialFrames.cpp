#include "links/SerialFrames.h"

#include <cstdlib>
#include <cstring>

namespace {

// The transceiver sends a hex digit as 0x30 plus its value, so 10..15 arrive as ':'..'?'
// rather than 'A'..'F'. Forcing the 0x30 bits on and taking them off again leaves the low
// four bits: the digit, for every byte from 0x30 to 0x3F.
int digit(uint8_t b) {
    return (b | 0x30) - 0x30;
}

// Shifts in the low nibbles of count bytes, first byte most significant.
uint32_t nibbles(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 4) | static_cast<uint32_t>(digit(bytes[i]) & 0x0F);
    return value;
}

int bit(uint8_t b, int n) {
    return (b >> n) & 1;
}

// Set = +1, clear = -1, or the reverse.
int sign(uint8_t b, int n, bool setIsPlus) {
    return (bit(b, n) == 1) == setIsPlus ? 1 : -1;
}

// Non-zero: stored as it is; zero: off, keeping the last level as a negative number; nothing
// known yet: the default, when the field has one.
void level(int32_t& field, int value, int fallback = 0) {
    int32_t result = value != 0 ? value : -std::abs(field);
    if (result == 0) result = fallback;
    field = result;
}

bool markedOn(uint8_t b) {  // bit 7 clear, bit 6 set
    return (b & 0xC0) == 0x40;
}

bool markedWide(uint8_t b) {  // bit 7 clear, bits 6 and 5 set
    return (b & 0xE0) == 0x60;
}

bool highNibble3(uint8_t b) {
    return (b >> 4) == 3;
}

constexpr int kInitSquelch = -1, kInitNr = -1, kInitNb = -1, kInitAtt = -1, kInitLp = -1,
              kInitAn = -1, kInitVolume = 50, kInitVolumeAux = 50, kInitVolumeSide = 5;

}  // namespace

int DecodeFrameLength(const uint8_t digits[4], char text[5]) {
    for (int i = 0; i < 4; ++i) {
        int c = digits[3 - i];
        // ':'..'?' (0x3A..0x3F) are 7 below 'A'..'F' in ASCII: raised, they read as hex.
        if (c > '9') c += 7;
        text[i] = static_cast<char>(c);
    }
    text[4] = '\0';
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = static_cast<unsigned char>(text[i]);
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else {
            break;  // the number ends at the first character that is not a hex digit
        }
        value = value * 16 + v;
    }
    return value;
}

void DecodeParameterBody(TrxParams& p, const uint8_t* b, int length, bool isFirst) {
    if (isFirst) std::memset(&p, 0, sizeof p);
    if (length < 9) return;  // not even the frequency: nothing of it is trusted

    p.s0b6 = bit(b[0], 6);
    p.vfoSel = bit(b[0], 5);
    p.vfoOfFrame = bit(b[0], 4);
    p.freqDirect = bit(b[0], 0);
    p.s0b23 = (b[0] >> 2) & 3;
    p.freqRaw = static_cast<int32_t>(nibbles(b + 1, 8));
    if (p.freqDirect == 1) {
        p.freqOther = p.freqRaw;
        p.freqActive = p.freqOther;
    } else {
        (p.vfoOfFrame == 0 ? p.freqA : p.freqB) = p.freqRaw;
        p.freqActive = p.vfoSel == 0 ? p.freqA : p.freqB;
    }
    p.freqPrev = p.freqLast;
    p.freqLast = p.freqActive;

    if (length > 9 && bit(b[9], 7) == 1) {
        p.tx = bit(b[9], 6);
        p.s9b5 = bit(b[9], 5);
        p.s9b4 = bit(b[9], 4);
        p.modeRaw = b[9] & 0x0F;
        (p.vfoOfFrame == 0 ? p.modeA : p.modeB) = p.modeRaw;
        p.mode = p.vfoSel == 0 ? p.modeA : p.modeB;
    }
    if (length > 10 && markedOn(b[10])) {
        p.volSel = (b[10] >> 4) & 3;
        p.s10b3 = sign(b[10], 3, false);
        p.s10b2 = sign(b[10], 2, false);
        p.s10b1 = sign(b[10], 1, false);
        p.s10b0 = sign(b[10], 0, true);
    }
    if (length > 11 && markedOn(b[11])) {
        level(p.squelch, b[11] & 0x0F, kInitSquelch);
        p.s11b5 = bit(b[11], 5);
        p.s11b4 = bit(b[11], 4);
    }
    if (length > 13 && bit(b[12], 7) == 1 && markedOn(b[13])) {
        p.s12b2 = bit(b[12], 2);
        level(p.s13lo, b[13] & 0x0F);
        level(p.s12b01, b[12] & 0x03);
        level(p.s12b36, (b[12] >> 3) & 0x0F);
        p.s12sel = p.s12b2 == 0 ? ((b[12] >> 3) & 0x0F) + 1 : (b[13] & 0x0F) + 5;
        p.s13b5 = bit(b[13], 5);
        p.s13b4 = bit(b[13], 4);
    }
    if (length > 14 && highNibble3(b[14])) level(p.nr, b[14] & 0x0F, kInitNr);
    if (length > 15 && highNibble3(b[15])) level(p.nb, b[15] & 0x0F, kInitNb);
    if (length > 19 && markedWide(b[16]) && markedWide(b[17]) && markedWide(b[19]) &&
        highNibble3(b[18])) {
        p.s16 = (b[16] & 0x1F) + 1;
        p.s17 = (b[17] & 0x1F) + 1;
        p.s18 = (b[18] & 0x0F) + 1;
        p.s19hi = ((b[19] >> 2) & 0x07) + 1;
        p.s19lo = (b[19] & 0x03) + 1;
    }
    if (length > 20 && markedOn(b[20])) {
        level(p.att, bit(b[20], 4), kInitAtt);
        level(p.lp, bit(b[20], 3), kInitLp);
        level(p.an, (b[20] >> 1) & 3, kInitAn);
        p.s20b0 = sign(b[20], 0, true);
    }
    // The transceiver sends this byte offset by 211.
    if (length > 21) p.s21 = static_cast<int32_t>(b[21]) - 211;
    if (length > 22) {
        const int volume = b[22] & 0x7F;
        if (p.volSel == 0) {
            level(p.volume, volume, kInitVolume);
        } else if (p.volSel == 1) {
            level(p.volumeAux, volume, kInitVolumeAux);
        } else {
            level(p.volumeSide, volume, kInitVolumeSide);
        }
    }
    if (length > 25) p.shiftHz = static_cast<int32_t>(nibbles(b + 23, 3));
    if (length > 30) {
        // Five hex digits are a 20-bit two's complement: from 0x80000 on the offset is
        // negative, and subtracting 2^20 gives its value.
        const int32_t raw = static_cast<int32_t>(nibbles(b + 26, 5));
        p.offsetHz = raw >= 0x80000 ? raw - 0x100000 : raw;
    }
}

int SpectrumStart(int32_t mode, int32_t shiftHz, int32_t offsetHz) {
    // A bin is 187.5 Hz wide, so a hertz is 1 / 187.5 = 0.005333 bin. Products are taken in
    // double and sums in float on purpose: another rounding can move a start that lies on a
    // bin edge by one bin.
    constexpr double kBinPerHz = 0.005333;
    float o = 0.0f;
    if (mode == 4) o = static_cast<float>(shiftHz * -kBinPerHz);
    if (mode == 6) o = static_cast<float>(shiftHz * kBinPerHz);
    o = static_cast<float>(o + offsetHz * kBinPerHz);
    // Unshifted, the window starts at bin 85: the 854 bins the plot shows are then centred in
    // the 1024 (85 bins left out on either side).
    o = o + 85.0f;
    if (o >= 0.0f) {
        if (o >= static_cast<float>(kSpectrumBins)) return kSpectrumBins;
        return static_cast<int>(o);
    }
    // Below one full turn the window wraps as often as it takes to land inside the bins.
    // A negative start counts back from the top bin: one turn of 1024 brings it inside.
    const int start = static_cast<int>(o + 1024.0f);
    const int wrapped = start % kSpectrumBins;
    return wrapped < 0 ? wrapped + kSpectrumBins : wrapped;
}

void RotateSpectrum(const uint8_t* body, int start, uint8_t out[kSpectrumBins]) {
    if (start < 0 || start >= kSpectrumBins) start = 0;
    for (int j = 0; j < kSpectrumBins; ++j)
        out[j] = body[(start + j) % kSpectrumBins];
}

void SpectrumToDb(const uint8_t* bytes, int total, float out[854]) {
    int k = 0;
    for (int i = kFftFirstByte; i <= kFftLastByte && i < total; ++i, ++k)
        out[k] = static_cast<float>(bytes[i]) - 192.0f;  // each byte is dB + 192
    for (; k < 854; ++k)
        out[k] = -192.0f;
}
