#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "links/TrxParams.h"

class SerialPort;
struct Works;

// The transceiver's serial link: splits the stream into frames, decodes parameter frames into
// the shared record, forwards both kinds to the remote peer and sends the tuner's and panel's
// commands after each frame. Ends when setup byte 7 leaves '1' or the unit stops and the stop
// has let the links go (LinksRun).
void Serial(Works& works);

// Writes all bytes (partial writes are continued); a port that has gone away ends the write.
// Runs under the port holder's lock, as the peer's bodies do, so the two never interleave.
ssize_t writeSerialPort(SerialPort& port, const char* data, int length, Works& works);
// Reads exactly count bytes, waiting on the port for them and raising the silence fault on
// the way.
// False only when the link's run flag drops before the bytes came.
bool readSerialPort(Works& works, SerialPort& port, uint8_t* buffer, int count);
// Reads the marker and length digits after a type byte; length gets 0 to 1999.
bool decodeCmdParameters(Works& works, SerialPort& port, uint8_t digits[4], uint8_t marker[1],
                         int& length);
// The commands waiting for the transceiver, in their order; each goes out once.
void SendPendingTrxCommands(Works& works, SerialPort& port);

// The link's port (TrxPort.h). The Serial thread hands it over once it is set up and releases
// it when the link ends: the port closes and serFD becomes 0.
void HoldTrxPort(Works& works, SerialPort&& port);
void ReleaseTrxPort(Works& works);
// A body from the remote peer to the port: the write's result, or kTrxPortClosed when the link
// holds no port (the body is dropped).
constexpr ssize_t kTrxPortClosed = -2;
ssize_t WriteTrxPort(Works& works, const uint8_t* data, size_t size);

// The link runs while its setup flag is '1' and the links run (LinksRun).
bool SerialLinkWanted(const Works& works);

// Under serMut: decodes one parameter body into the record; copies the record out; turns a
// received spectrum into the plot's dB values.
void storeParameters(Works& works, int length, const uint8_t* body);
void getParameters(TrxParams& destination, Works& works);
void storeFFT(Works& works, int total, const uint8_t* bytes);
