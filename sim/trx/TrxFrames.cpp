/*
 * Turns a TrxRadio or a seed into the bytes the simulated transceiver sends. The two body
 * functions produce the content, and TrxFrame puts the type and length header in front of a body.
 * Nothing here keeps state, so the same arguments give the same bytes.
 */
#include "sim/trx/TrxFrames.h"

namespace {

// Ten to fifteen become 0x3A to 0x3F, not letters. The mask lets callers pass a shifted value with
// higher bits still set.
uint8_t hex(int value) {
    return static_cast<uint8_t>(0x30 + (value & 0x0F));
}

// Most significant digit first, unlike the length in TrxFrame: 14200000 is 0xD8ACC0, so eight
// digits go out as 30 30 3D 38 3A 3C 3C 30.
void digits(std::vector<uint8_t>& out, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        out.push_back(hex(static_cast<int>(value >> (4 * i))));
}

}  // namespace

std::vector<uint8_t> TrxFrame(int type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> frame;
    frame.push_back(static_cast<uint8_t>(type));
    frame.push_back(static_cast<uint8_t>('0' + type));
    const auto length = static_cast<uint32_t>(body.size());
    // A 31-byte body (0x1F) gives 3F 31 30 30.
    for (int i = 0; i < 4; ++i)
        frame.push_back(hex(static_cast<int>(length >> (4 * i))));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

std::vector<uint8_t> TrxParameterBody(const TrxRadio& r, int vfo) {
    // The order of the pushes is the layout; byte numbers count from 0 at the start of the body.
    std::vector<uint8_t> b;
    b.push_back(static_cast<uint8_t>(0x80 | (r.vfoSel << 5) | (vfo << 4)));
    digits(b, static_cast<uint32_t>(vfo == 0 ? r.freqA : r.freqB), 8);
    const int mode = vfo == 0 ? r.modeA : r.modeB;
    b.push_back(static_cast<uint8_t>(0x80 | (r.tx ? 0x40 : 0) | (mode & 0x0F)));
    b.push_back(static_cast<uint8_t>(0x40 | ((r.volSel & 3) << 4) | 0x01));
    b.push_back(static_cast<uint8_t>(0x40 | (r.anRequest ? 0x20 : 0) | (r.squelch & 0x0F)));
    b.push_back(static_cast<uint8_t>(0x80 | (2 << 3) | 1));  // byte 12
    b.push_back(static_cast<uint8_t>(0x40 | 2));             // byte 13
    b.push_back(static_cast<uint8_t>(0x30 | (r.nr & 0x0F)));
    b.push_back(static_cast<uint8_t>(0x30 | (r.nb & 0x0F)));
    b.push_back(0x60 | 4);  // bytes 16-19: receiver filter settings
    b.push_back(0x60 | 7);
    b.push_back(0x30 | 2);
    b.push_back(0x60 | 5);
    b.push_back(static_cast<uint8_t>(0x40 | (r.att ? 0x10 : 0)));
    b.push_back(static_cast<uint8_t>(r.s21 + 211));
    b.push_back(static_cast<uint8_t>(r.volume & 0x7F));
    digits(b, static_cast<uint32_t>(r.shiftHz), 3);
    // Negative offsets travel as 20-bit two's complement: -1 becomes five 0x3F bytes.
    digits(b, static_cast<uint32_t>(r.offsetHz) & 0xFFFFF, 5);
    return b;
}

std::vector<uint8_t> TrxSpectrumBody(uint32_t seed, bool transmitting) {
    std::vector<uint8_t> bins(1024);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& bin : bins) {
        x = x * 1664525u + 1013904223u;
        // Gives 71 to 77, a floor of -121 to -115 dB.
        bin = static_cast<uint8_t>(192 - 121 + static_cast<int>((x >> 24) % 7));
    }
    // Three stations near the tuned frequency, and the own carrier while transmitting.
    for (int centre : {430, 600, 700}) {
        // Each station is five bins wide: 117 at its centre, 111 beside it and 93 at the edges.
        for (int d = -2; d <= 2; ++d)
            bins[static_cast<size_t>(centre + d)] = static_cast<uint8_t>(192 - 75 - 6 * d * d);
    }
    if (transmitting) bins[512] = 192 - 20;
    return bins;
}
