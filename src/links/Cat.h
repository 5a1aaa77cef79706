#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct Works;

// The CAT bridge: the transceiver's own CAT port, found among "/dev/RIDIROD*" by the probe
// "DT;", tunnelled over the remote link. Ends when EnableCAT leaves '1' or the unit stops.
void Cat(Works& works);
// Ends the bridge's hold on the port: closes it, raises the CAT fault, clears EnableCAT.
void ExitCAT(Works& works);
// Finds and probes the port; 0 with the port held (catFD set), -1 when none answers.
int VerifyCAT(Works& works);
// Closes a port that VerifyCAT found, when no bridge holds it.
void ReleaseCatPort(Works& works);

// A message from the peer to the port: the write's result, or kCatPortClosed when the port is
// not open (the message is dropped).
constexpr ssize_t kCatPortClosed = -2;
ssize_t WriteCatPort(Works& works, const uint8_t* data, size_t size);

// Number of attached USB sound devices of the transceiver (0d8c:01af); 0 when it cannot be
// counted.
int VerifyAudioZIB(Works& works);
// The equipment check before remote operation is switched on: 0 all present, 1 no receiver
// (or USB cannot be read), 2 no CAT port, 3 no sound device.
int Find_Remote_Settings(Works& works);
