#pragma once

#include <cstdint>
#include <string>

#include "sim/amp/AmpModel.h"
#include "sim/trx/TrxFrames.h"

struct WebPeers;

// The simulated station at one moment, as the browser panel shows it beside the screen.
struct StationSnapshot {
    AmpModel amp;
    bool ampSilent = false;
    TrxRadio radio;
    bool trxStreaming = true;
    int32_t ft817Hz = 0;
    bool ft817Silent = false;
    bool ft817BadNibble = false;
};

StationSnapshot TakeStationSnapshot(const WebPeers& peers);

// The readings as one JSON object: amplifier, transceiver, tuner (its C, L and network, the
// selected antenna's impedance at the amplifier's frequency and the SWR the two give) and the
// CAT peer; running false once the station has stopped.
std::string StationJson(const StationSnapshot& station, bool running);
