/*
 * Copies the state of the simulated peers into a StationSnapshot and writes such a snapshot as
 * JSON for the browser panel. TakeStationSnapshot is the only part that touches the peers;
 * StationJson and its helpers work on the copy. The tuner section is not read from a peer but
 * calculated from the amplifier model's tuner word, selected antenna and frequency.
 */
#include "sim/web/StationView.h"

#include <cmath>
#include <complex>
#include <cstdio>

#include "sim/amp/AmpController.h"
#include "sim/amp/TunerModel.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxController.h"
#include "sim/web/WebPeers.h"

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

// A reading that is no number (a model fed nonsense) must not make the JSON unreadable.
double finite(double value) {
    // printf would write nan or inf, which JSON has no literals for.
    return std::isfinite(value) ? value : 0.0;
}

const char* networkName(int mode) {
    switch (mode) {
        case 1:
            return "capacitor first";
        case 2:
            return "inductor first";
        case 3:
            return "bypass";
        default:
            return "open";
    }
}

// Falls back to port 1 for a number outside 1 to 3, which keeps the index into antennas in bounds.
// Both the amplifier and the tuner section use it, so they speak of the same port.
int selectedAntenna(const AmpModel& amp) {
    return amp.antenna >= 1 && amp.antenna <= 3 ? amp.antenna : 1;
}

std::string ampJson(const StationSnapshot& s) {
    const AmpModel& a = s.amp;
    // snprintf cuts off what does not fit, which would leave the JSON without its closing brace:
    // enlarge the buffer when adding fields. The antenna names go in unescaped, so they must
    // contain no quote or backslash.
    char text[640];
    std::snprintf(text, sizeof text,
                  "{\"drive\":%.2f,\"forward\":%.1f,\"reflected\":%.2f,\"swr\":%.2f,"
                  "\"current\":%.2f,\"board\":%.1f,\"sink\":%.1f,\"fan\":%d,\"prot\":%u,"
                  "\"tripped\":%s,\"standby\":%s,\"transmitting\":%s,\"model\":%d,"
                  "\"attenuator\":%d,\"antenna\":%d,\"frequency\":%d,\"silent\":%s,"
                  "\"tunerLoad\":%s,\"loadSwr\":%.2f,\"antennas\":[\"%s\",\"%s\",\"%s\"]}",
                  finite(a.drive), finite(a.forwardW()), finite(a.reflectedW()),
                  finite(a.outputSwr()), finite(a.currentA()), finite(a.boardC), finite(a.sinkC),
                  a.fanPct, a.prot(), boolText(a.tripped()), boolText(a.standby),
                  boolText(a.transmitting()), a.model120 ? 120 : 60, a.attenuator,
                  selectedAntenna(a), a.frequency, boolText(s.ampSilent), boolText(a.tunerLoad),
                  finite(a.loadSwr), AntennaName(a.antennas[0]), AntennaName(a.antennas[1]),
                  AntennaName(a.antennas[2]));
    // The return type makes a std::string copy of the local buffer before it goes away.
    return text;
}

// Works out the match afresh for each call: the tuner word gives C, L and network, the antenna
// gives its impedance at the amplifier's frequency, and the SWR is that of the antenna seen
// through the network.
std::string tunerJson(const AmpModel& a) {
    const TunerSetting setting = DecodeTunerWord(a.tunerWord);
    // Ports count from 1, the array from 0.
    const std::complex<double> antenna =
        AntennaImpedance(a.antennas[selectedAntenna(a) - 1], a.frequency);
    const double swr = SwrOn50(TunerInputImpedance(setting, antenna, a.frequency));
    char text[320];
    std::snprintf(text, sizeof text,
                  "{\"c\":%d,\"l\":%d,\"mode\":%d,\"network\":\"%s\",\"pf\":%.0f,\"uh\":%.2f,"
                  "\"antennaR\":%.1f,\"antennaX\":%.1f,\"swr\":%.2f}",
                  setting.c, setting.l, setting.mode, networkName(setting.mode),
                  finite(TunerCapacitancePf(setting.c)), finite(TunerInductanceUh(setting.l)),
                  finite(antenna.real()), finite(antenna.imag()), finite(swr));
    return text;
}

std::string trxJson(const StationSnapshot& s) {
    const TrxRadio& r = s.radio;
    char text[200];
    std::snprintf(text, sizeof text,
                  "{\"freqA\":%d,\"freqB\":%d,\"vfo\":\"%c\",\"modeA\":%d,\"modeB\":%d,"
                  "\"tx\":%s,\"streaming\":%s}",
                  r.freqA, r.freqB, r.vfoSel == 0 ? 'A' : 'B', r.modeA, r.modeB, boolText(r.tx),
                  boolText(s.trxStreaming));
    return text;
}

std::string ft817Json(const StationSnapshot& s) {
    char text[100];
    std::snprintf(text, sizeof text, "{\"freq\":%d,\"silent\":%s,\"badNibble\":%s}", s.ft817Hz,
                  boolText(s.ft817Silent), boolText(s.ft817BadNibble));
    return text;
}

}  // namespace

// A null peer is skipped and its fields keep their defaults, so the JSON has the same keys
// whichever peers exist. Without a transceiver, for example, streaming reads true and freqA
// 14200000.
StationSnapshot TakeStationSnapshot(const WebPeers& peers) {
    StationSnapshot s;
    if (peers.amplifier != nullptr) {
        s.amp = peers.amplifier->model();
        s.ampSilent = peers.amplifier->silent();
    }
    if (peers.transceiver != nullptr) {
        s.radio = peers.transceiver->radio();
        s.trxStreaming = peers.transceiver->streaming();
    }
    if (peers.catPeer != nullptr) {
        s.ft817Hz = peers.catPeer->frequency();
        s.ft817Silent = peers.catPeer->silent();
        s.ft817BadNibble = peers.catPeer->badNibble();
    }
    return s;
}

std::string StationJson(const StationSnapshot& station, bool running) {
    // Starts from a std::string because + cannot join a literal and the char pointer from
    // boolText.
    return std::string("{\"running\":") + boolText(running) + ",\"amp\":" + ampJson(station) +
           ",\"tuner\":" + tunerJson(station.amp) + ",\"trx\":" + trxJson(station) +
           ",\"ft817\":" + ft817Json(station) + "}";
}
