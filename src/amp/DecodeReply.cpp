#include <cstring>
#include <string>

#include "amp/Decode.h"
#include "amp/DecodeFields.h"
#include "amp/DecodeStatus.h"
#include "amp/Linear.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {

using decode_fields::Decimal;
using decode_fields::HexPair;

struct Reply {
    const char* text;
    int n;  // characters, the final ';' included
    bool is(const char* code) const { return text[0] == code[0] && text[1] == code[1]; }
};

void pause(Works& works, int ms) {
    works.sys.clock->sleepMs(ms);
}

void advanceToNextCommand(Works& works) {
    NextCmdPriority(works, kLinkStatusPoll);
    pause(works, 20);
}

void retry(Works& works, const char* why, const Reply& r) {
    ErrPrintf(*works.sys.log, "---------------------------------------%s:%.*s\n", why, r.n, r.text);
    GestRetrayCMD(works);
    pause(works, 20);
}

// Fields must lie before the final ';': a reply of n characters carries positions 0..n-2.
bool carries(const Reply& r, int lastPosition) {
    return r.n - 2 >= lastPosition;
}

void identification(Works& works, const Reply& r) {
    Log& log = *works.sys.log;
    const char block = r.text[5];
    if (block == '0' || block == '1') {
        uint8_t* target = block == '0' ? works.ee0 : works.ee1;
        for (int i = 0; i < 32; ++i)
            target[i] = HexPair(r.text[6 + 2 * i], r.text[7 + 2 * i]);
        // The block is text of up to 32 characters, not always terminated.
        ErrPrintf(log, block == '0' ? "EE0:%.32s\n" : "EE1:%.32s\n",
                  reinterpret_cast<const char*>(target));
    } else if (block == '2') {
        const uint8_t region = HexPair(r.text[6], r.text[7]);
        const uint8_t model = HexPair(r.text[8], r.text[9]);
        works.region = region;
        works.powerModel = model;
        number_ofStep_meter_FWD = model == '1' ? 120 : 60;
        ErrPrintf(log, "EE2: %x %x\n", region, model);
    }
}

// The last position each reply code must carry; -1 for codes without fixed fields.
int lastField(const Reply& r) {
    // The peak field is optional: a reply without it still carries the protection state.
    if (r.is("ST")) return 29;
    if (r.is("VS")) return 9;
    if (r.is("FM")) return 13;
    if (r.is("SA") || r.is("AN") || r.is("AB") || r.is("MR")) return 2;
    if (r.is("ER")) {
        if (!carries(r, 5)) return 5;
        if (r.text[5] == '0' || r.text[5] == '1') return 69;
        if (r.text[5] == '2') return 9;
        return 5;
    }
    return -1;
}

void generalSettings(Works& works, const Reply& r) {
    Log& log = *works.sys.log;
    std::string settings;
    for (int i = 2; i <= 11 && i < r.n; ++i) {
        if (r.text[i] == ';') {
            ErrPrintf(log, "ERRORE!! Impostazioni Generali\n");
            break;
        }
        settings += r.text[i];
    }
    works.genSettings.set(settings);
    ErrPrintf(log, "Impostazioni Generali : %s (%.*s)\n", settings.c_str(), r.n, r.text);
}

// Replies other than the status: their fields into the record, then the next state.
void decodeNonStatusReply(Works& works, const Reply& r) {
    Log& log = *works.sys.log;
    const int len = r.n;
    const char* t = r.text;
    if (r.is("VS")) {
        std::memcpy(works.ampVersion, t + 3, sizeof works.ampVersion);
    } else if (r.is("TU") || r.is("FA") || r.is("MT") || r.is("FS") || r.is("AT") || r.is("MP") ||
               r.is("TS") || r.is("FN")) {
        // Known codes whose content is not needed: the confirmations of setting commands
        // carry the values this unit just sent, and the tuner word that "MT;" reads back is
        // not taken over (the word in force stays the one kept here). Listed so that they
        // move the link on instead of counting as unknown replies and being retried.
    } else if (r.is("SA")) {
        // Antennas 1..3 on the wire, 0..2 in the record; another digit would index past the
        // antenna tables.
        if (t[2] < '1' || t[2] > '3') return retry(works, "risposta errata", r);
        works.antenna = t[2] - '1';
    } else if (r.is("FM")) {
        // Eleven digits on the wire; a count beyond 32 bits is no frequency.
        const int hz = Decimal(t, len, 3, 11);
        if (hz > 0 && hz < INT32_MAX) works.ampFreq = hz;
    } else if (r.is("CP")) {
        // The amplifier's protections are clear: faults may be raised from now on.
        works.faultMute.fetch_and(static_cast<uint8_t>(~0x01));
    } else if (r.is("AB")) {
        ErrPrintf(log, ">> ByPass Ampl: %.*s\n", len, t);
        works.byPassAmpl = t[2] == '1' ? 1 : 0;
    } else if (r.is("AN")) {
        if (t[2] < '0' || t[2] > '9') return retry(works, "risposta errata", r);
        works.anValue = t[2] - '0';
        if (works.txTestFlags & kTxTestFlagAntennaSwitch)
            works.txTestFlags.fetch_or(kTxTestFlagAntennaDone);
    } else if (r.is("PS")) {
        ErrPrintf(log, "Protezioni automatiche setted : %.*s\n", len, t);
    } else if (r.is("SF")) {
        ErrPrintf(log, "Pilotaggio Relè : %.*s\n", len, t);
    } else if (r.is("SE")) {
        ErrPrintf(log, "SERVICE ATTIVO!! : %.*s\n", len, t);
    } else if (r.is("MR")) {
        ErrPrintf(log, "RESET MICRO: %.*s\n", len, t);
        if (t[2] == '0') works.mrAck = 1;
        ErrPrintf(log, "RESET MICRO ----------------------------------  %x\n", works.mrAck.load());
    } else if (r.is("GM")) {
        ErrPrintf(log, "Impostazioni Generic mode : %.*s\n", len, t);
    } else if (r.is("GS")) {
        generalSettings(works, r);
    } else if (r.is("ER")) {
        identification(works, r);
    } else {
        return retry(works, "cmd non riconosciuto", r);
    }
    advanceToNextCommand(works);
}

}  // namespace

void DecodeCatCmd(Works& works, const char* reply, int received) {
    if (received < 3) return;
    const Reply r{reply, received - 2};
    if (r.n < 3) {
        return retry(works, "cmd non riconosciuto", r);
    }
    const char mark = r.text[2];
    if (mark == '?' || mark == '!' || mark == '&') {
        ErrPrintf(*works.sys.log, "---------------------------------------CMD Errato:%.*s\n", r.n,
                  r.text);
        GestRetrayCMD(works);
        pause(works, 20);
        return;
    }
    const int last = lastField(r);
    if (last >= 0 && !carries(r, last)) return retry(works, "risposta corta", r);
    if (r.is("ST")) {
        DecodeStatus(works, r.text, r.n);
        return;
    }
    decodeNonStatusReply(works, r);
}
