#pragma once

#include <string>

struct WebPeers;

// One control of the browser panel on a simulated peer, written as the script options write
// their actions ("drive=5", "freq=7100000", "silent"), so that the page offers exactly what
// --amp, --trx and --ft817 offer. Besides those:
//   amp     carrier=W    the transceiver keys a carrier of W watts into the amplifier (0 ends it)
//   antenna N=KIND       antenna port N (1..3) gets KIND: vertical, dipole or wire
// Returns "" when done, else why not.
std::string ApplyWebControl(const WebPeers& peers, const std::string& peer,
                            const std::string& action);
