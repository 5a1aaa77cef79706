/*
 * Checks that text controls sent by the web page reach the right simulated peer. ApplyWebControl
 * takes a peer name and an action, and answers with an empty string on success or a message on
 * refusal. One table lists controls with the change each must cause, the other lists controls that
 * must be refused without side effects. Both build new peers for each row, so no row can lean on
 * an earlier one.
 */
#include "sim/web/WebControls.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/amp/AmpController.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxController.h"
#include "sim/web/WebPeers.h"

namespace {

struct Peers {
    AmpController amplifier;
    TrxController transceiver;
    Ft817 catPeer;
    // The web member holds pointers to the three peers above it in the same object, so a copied
    // Peers would still point into the original. The screen is null and the last two entries are
    // empty, as no control here needs them.
    WebPeers web{nullptr, &amplifier, &transceiver, &catPeer, {}, {}};
};

struct ControlCase {
    const char* peer;
    const char* action;
    std::function<bool(const Peers&)> done;  // the change it made
};

TEST(WebControls, EachControlChangesItsPeerAsTheScriptOptionsDo) {
    // Ports are counted from 1 in the text but from 0 in the model, so "3=dipole" lands in
    // antennas[2]. The protection value is decimal: 32 is 0x20. A carrier touches two peers,
    // setting the amplifier's drive and keying the transceiver.
    const ControlCase cases[] = {
        {"amp", "drive=4", [](const Peers& p) { return p.amplifier.model().drive == 4; }},
        {"amp", "swr=2.5", [](const Peers& p) { return p.amplifier.model().loadSwr == 2.5f; }},
        {"amp", "tuner=1", [](const Peers& p) { return p.amplifier.model().tunerLoad; }},
        {"amp", "model=120", [](const Peers& p) { return p.amplifier.model().model120; }},
        {"amp", "silent", [](const Peers& p) { return p.amplifier.silent(); }},
        {"amp", "protect=32", [](const Peers& p) { return p.amplifier.model().prot() == 0x20; }},
        {"amp", "carrier=5",
         [](const Peers& p) { return p.amplifier.model().drive == 5 && p.transceiver.radio().tx; }},
        {"antenna", "3=dipole",
         [](const Peers& p) { return p.amplifier.model().antennas[2] == AntennaKind::kDipole; }},
        {"antenna", "1=wire",
         [](const Peers& p) { return p.amplifier.model().antennas[0] == AntennaKind::kLongWire; }},
        {"trx", "freq=7100000",
         [](const Peers& p) { return p.transceiver.radio().freqA == 7100000; }},
        {"trx", "vfo=B", [](const Peers& p) { return p.transceiver.radio().vfoSel == 1; }},
        {"trx", "stop", [](const Peers& p) { return !p.transceiver.streaming(); }},
        {"ft817", "freq=3600000", [](const Peers& p) { return p.catPeer.frequency() == 3600000; }},
        {"ft817", "badnibble", [](const Peers& p) { return p.catPeer.badNibble(); }},
    };
    for (const ControlCase& c : cases) {
        Peers peers;
        EXPECT_EQ(ApplyWebControl(peers.web, c.peer, c.action), "") << c.peer << " " << c.action;
        EXPECT_TRUE(c.done(peers)) << c.peer << " " << c.action;
    }
}

TEST(WebControls, AnUnknownOrMalformedControlIsRefusedAndChangesNothing) {
    // Several rows would do something if parsing stopped early: "12=wire" read by its first digit
    // would change port 1, and "freq=7.1" read up to the dot would tune to 7 Hz.
    const std::pair<const char*, const char*> refused[] = {
        {"amp", "drive=500"},  {"amp", "drive=x"},
        {"amp", "carrier=-1"}, {"amp", "explode"},
        {"amp", ""},           {"antenna", "4=dipole"},
        {"antenna", "1=yagi"}, {"antenna", "12=wire"},
        {"trx", "freq=7.1"},   {"trx", "freq=999999999"},
        {"trx", "freq="},      {"trx", "sing"},
        {"ft817", "freq=-5"},  {"ft817", "stream"},
        {"shell", "rm -rf /"},
    };
    for (const auto& [peer, action] : refused) {
        Peers peers;
        EXPECT_NE(ApplyWebControl(peers.web, peer, action), "") << peer << " " << action;
        const AmpModel amp = peers.amplifier.model();
        EXPECT_EQ(amp.drive, 0) << peer << " " << action;
        EXPECT_EQ(amp.antennas[0], AntennaKind::kShortVertical) << peer << " " << action;
        EXPECT_EQ(peers.transceiver.radio().freqA, TrxRadio{}.freqA) << peer << " " << action;
        // A refused carrier must not leave the transceiver keyed, so the transmit state is checked
        // along with the amplifier's drive.
        EXPECT_FALSE(peers.transceiver.radio().tx) << peer << " " << action;
        EXPECT_EQ(peers.catPeer.frequency(), 14'234'560) << peer << " " << action;
    }
}

}  // namespace
