/*
 * Carries out one control from the browser panel: a peer name and a text of the form ACTION or
 * ACTION=VALUE. ApplyWebControl returns an empty string on success and otherwise a message saying
 * what was refused. Most actions go through the script parsers with "0:" put in front, since those
 * expect a time, and are then applied at once without a TrxScriptRunner. The carrier and the
 * antennas have their own functions here.
 */
#include "sim/web/WebControls.h"

#include <cstdlib>

#include "sim/amp/AmpController.h"
#include "sim/amp/AmpScript.h"
#include "sim/trx/Ft817.h"
#include "sim/trx/TrxController.h"
#include "sim/trx/TrxScript.h"
#include "sim/web/WebPeers.h"

namespace {

// A frequency typed into the page: whole hertz below 100 MHz.
bool frequencyFits(const std::string& value) {
    // Eight digits reach 99999999 at most, which fits the int32_t the peers take.
    if (value.empty() || value.size() > 8) return false;
    for (const char c : value) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool splitAction(const std::string& text, std::string& action, std::string& value) {
    const size_t equals = text.find('=');
    action = text.substr(0, equals);
    value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    return !action.empty();
}

std::string carrier(const WebPeers& peers, const std::string& value) {
    AmpScriptStep step;
    // Borrows the amplifier script's check of a drive value; the parsed step itself is not used.
    if (!ParseAmpScriptStep("0:drive=" + value, step)) return "no such drive: " + value;
    const float watts = std::strtof(value.c_str(), nullptr);
    // The carrier concerns two peers: the transceiver reports transmitting while the amplifier
    // gets the power. Zero watts clears the transmit bit again. The caller has checked both
    // pointers.
    peers.transceiver->withRadio([watts](TrxRadio& radio) { radio.tx = watts > 0; });
    peers.amplifier->transmit(watts);
    return "";
}

std::string antenna(const WebPeers& peers, const std::string& port, const std::string& kind) {
    if (port.size() != 1 || port[0] < '1' || port[0] > '3') return "no such antenna port: " + port;
    AntennaKind chosen;
    if (kind == "vertical") {
        chosen = AntennaKind::kShortVertical;
    } else if (kind == "dipole") {
        chosen = AntennaKind::kDipole;
    } else if (kind == "wire") {
        chosen = AntennaKind::kLongWire;
    } else {
        return "no such antenna: " + kind;
    }
    // Port '1' to '3' becomes index 0 to 2.
    const int index = port[0] - '1';
    peers.amplifier->withModel([index, chosen](AmpModel& m) { m.antennas[index] = chosen; });
    return "";
}

}  // namespace

std::string ApplyWebControl(const WebPeers& peers, const std::string& peer,
                            const std::string& text) {
    std::string action, value;
    if (!splitAction(text, action, value)) return "no action";
    if (peer == "amp" && peers.amplifier != nullptr && peers.transceiver != nullptr) {
        // Taken out before the script parser, because it also needs the transceiver; that is why
        // this branch requires both peers.
        if (action == "carrier") return carrier(peers, value);
        AmpScriptStep step;
        if (!ParseAmpScriptStep("0:" + text, step)) return "no such amplifier action: " + text;
        ApplyAmpScriptStep(*peers.amplifier, step);
        return "";
    }
    // Here the action is the port and the value the kind, as in "2=dipole".
    if (peer == "antenna" && peers.amplifier != nullptr) return antenna(peers, action, value);
    if (peer == "trx" && peers.transceiver != nullptr) {
        TrxScriptStep step;
        // The script parser leaves the frequency text unchecked, so "freq=-5" or "freq=7100000Hz"
        // is refused only by the second test.
        if (!ParseTrxScriptStep("0:" + text, step) || (action == "freq" && !frequencyFits(value))) {
            return "no such transceiver action: " + text;
        }
        ApplyTrxScriptStep(*peers.transceiver, step);
        return "";
    }
    if (peer == "ft817" && peers.catPeer != nullptr) {
        TrxScriptStep step;
        if (!ParseFt817ScriptStep("0:" + text, step) ||
            (action == "freq" && !frequencyFits(value))) {
            return "no such CAT action: " + text;
        }
        ApplyFt817ScriptStep(*peers.catPeer, step);
        return "";
    }
    // Also reached for a known name whose peer is null.
    return "no such peer: " + peer;
}
