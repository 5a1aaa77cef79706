/*
 * Turns command texts into reply texts and holds the CRC rules of both directions, with no state
 * of its own beyond constants. SimAnswer() takes a text whose CRC the caller has already checked,
 * serves the queries first and passes the rest to setters(), which changes the model and usually
 * echoes the command. An empty result runs through all of it as the sign for "not accepted", which
 * the caller turns into a SimRefusal().
 */
#include "sim/amp/AmpProtocol.h"

#include <cstdio>
#include <cstring>

const char* const kSimIdentification[2] = {"ZY2026042", "HF LINEAR ATU"};

// Works from the lowest bit up, hence the right shift and the bit-reversed polynomial 0x8C. The
// start value is 0, so an empty text gives 0.
uint8_t SimCrc8(std::string_view text) {
    uint8_t crc = 0;
    for (unsigned char byte : text) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 0x01) != 0;
            crc >>= 1;
            if (mix) crc ^= 0x8C;
            byte >>= 1;
        }
    }
    return crc;
}

bool SimFrameCrcGood(std::string_view frame) {
    // Two CRC digits and at least one character of text.
    if (frame.size() < 3) return false;
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02x", SimCrc8(frame.substr(2)));
    // The comparison is case-sensitive: a CRC sent as "3F" fails where "3f" is expected.
    return frame[0] == expected[0] && frame[1] == expected[1];
}

std::string SimRefusal(std::string_view text) {
    std::string reply = text.size() >= 2 ? std::string(text.substr(0, 2)) : std::string("??");
    return reply + "?;";
}

namespace {

bool digits(std::string_view text, size_t from, size_t count) {
    // Checked before the loop, so a short text is rejected without reading past its end.
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

bool hexDigits(std::string_view text, size_t from, size_t count) {
    if (text.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Converts without checking, so digits() must have accepted the same range first.
int number(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// text is "LL" + body + ";" with body of exactly bodyLength characters.
bool shaped(std::string_view text, size_t bodyLength) {
    return text.size() == bodyLength + 3 && text.back() == ';';
}

std::string status(const AmpModel& m) {
    char reply[64];
    const uint8_t prot = m.prot();
    // The protection byte goes out low half first: 0x84 is sent as "48". Both status values use
    // only their low four bits and so fit one hex digit each.
    std::snprintf(reply, sizeof reply, "ST%X%X%04d%04d%04d%04d%04d%04d%X%X00%04d;", m.stat0(),
                  m.stat1(), m.inputCounts(), m.forwardCounts(), m.reflectedCounts(),
                  m.currentCounts(), m.sensorCounts(0), m.sensorCounts(1), prot & 0x0F, prot >> 4,
                  m.forwardCounts());
    return reply;
}

// block must be '0', '1' or '2', since the first two index the text table directly; SimAnswer()
// lets no other through.
std::string identification(const AmpModel& m, char block) {
    std::string reply = "ER000";
    reply += block;
    char pair[3];
    if (block == '2') {
        std::snprintf(pair, sizeof pair, "%02X", m.region);
        reply += pair;
        // The digit's character code is sent, not its value: "31" for the 120 W model, "30" for
        // the 60 W one.
        std::snprintf(pair, sizeof pair, "%02X", m.model120 ? '1' : '0');
        reply += pair;
    } else {
        const char* text = kSimIdentification[block - '0'];
        const size_t length = std::strlen(text);
        // The block has a fixed 32 bytes: a text of 9 characters is followed by 23 pairs of "00".
        for (size_t i = 0; i < 32; ++i) {
            std::snprintf(pair, sizeof pair, "%02X", i < length ? text[i] : 0);
            reply += pair;
        }
    }
    return reply + ";";
}

std::string frequency(const AmpModel& m) {
    char reply[32];
    // The counter sees a frequency only while there is RF.
    std::snprintf(reply, sizeof reply, "FM0%011d;", m.transmitting() ? m.frequency : 0);
    return reply;
}

std::string tuner(const AmpModel& m) {
    char reply[32];
    std::snprintf(reply, sizeof reply, "MT1%08X;", m.tunerWord);
    return reply;
}

// Each branch tests the whole shape before it touches the model, so a malformed command changes
// nothing. Branches with an empty body accept a well-formed command and echo it without storing
// anything.
std::string setters(AmpModel& m, std::string_view t, const std::string& echo) {
    const std::string_view code = t.substr(0, 2);
    if (code == "SA" && shaped(t, 1) && t[2] >= '1' && t[2] <= '3') {
        m.antenna = t[2] - '0';
    } else if (code == "FA" && shaped(t, 11) && digits(t, 2, 11)) {
        m.frequency = number(t, 2, 11);
    } else if (code == "MT" && shaped(t, 9) && t[2] == '1' && hexDigits(t, 3, 8)) {
        // Eight checked hex digits fit 32 bits, so stoul cannot throw here. The reply is built
        // from the stored word, so lower-case digits come back in upper case.
        m.tunerWord = static_cast<uint32_t>(std::stoul(std::string(t.substr(3, 8)), nullptr, 16));
        return tuner(m);
    } else if (code == "FS" && shaped(t, 5) && digits(t, 2, 5)) {
    } else if (t == "CPFFFF;") {
        m.clearProtections();
    } else if (code == "AT" && shaped(t, 2) && (t[2] == '0' || t[2] == '1') &&
               (t[3] == '0' || t[3] == '1')) {
        // The first digit switches the 3 dB pad and the second the 2 dB pad: "AT10;" gives 2.
        m.attenuator = (t[2] == '1' ? 2 : 0) | (t[3] == '1' ? 1 : 0);
    } else if (t == "MP0;" || t == "MP1;") {
        m.protectionMode = t[2] == '1';
    } else if (t == "AB0;" || t == "AB1;") {
        m.standby = t[2] == '1';
    } else if (code == "AN" && shaped(t, 1) && (t[2] == '0' || t[2] == '1')) {
        m.anValue = t[2] - '0';
    } else if (code == "TS" && shaped(t, 16) && digits(t, 2, 16)) {
        // Four digits each, in the order of the thresholds array: "TS4095409515003700;" restores
        // the defaults.
        for (int i = 0; i < 4; ++i)
            m.thresholds[i] = number(t, 2 + 4 * i, 4);
    } else if (code == "FN" && shaped(t, 4) && t[2] == '1' && digits(t, 3, 3)) {
        // "FN1250;" is accepted but stored as 100; the echo still says 250.
        m.fanPct = std::min(number(t, 3, 3), 100);
    } else if ((code == "PS" && shaped(t, 16) && digits(t, 2, 16)) ||
               (code == "GM" && shaped(t, 8) && digits(t, 2, 8)) ||
               (code == "SF" && shaped(t, 7) && t.substr(2, 5) == "30000" && hexDigits(t, 7, 2))) {
    } else if (code == "GS" && shaped(t, 10)) {
        // Exactly ten characters are copied, which leaves the terminator in the eleventh place for
        // the "GS;" query.
        std::memcpy(m.genSettings, t.data() + 2, 10);
    } else {
        return {};
    }
    return echo;
}

}  // namespace

std::string SimAnswer(AmpModel& m, std::string_view t, bool& parked) {
    // Guarantees the two-letter code and the terminator that the code below indexes without
    // further checks.
    if (t.size() < 3 || t.back() != ';') return {};
    if (t == "ST;") return status(m);
    if (t == "FM;") return frequency(m);
    if (t == "VSM;") return "VSM1.07.12;";
    if (t == "MT;") return tuner(m);
    if (t == "GS;") return std::string("GS") + m.genSettings + ";";
    if (t == "ER0000;" || t == "ER0001;" || t == "ER0002;") return identification(m, t[5]);
    if (t == "MR0;") return "MR0;";
    if (t == "MR1;") {
        // The controller goes off to be reprogrammed and answers nothing more.
        parked = true;
        // This reply still goes out, because frame() tests parked_ only before it asks for an
        // answer.
        return "MR1;";
    }
    return setters(m, t, std::string(t));
}
