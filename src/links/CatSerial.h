#pragma once

#include <atomic>
#include <cstdint>

class SerialPort;
struct Works;

// State of the frequency poll; only its thread changes them.
extern std::atomic<int32_t> counterimeoutCAT;  // ms waited for an answer since the last command
extern std::atomic<int32_t> lastCommandSent;   // 3 after the read-frequency command
extern std::atomic<int32_t> catProcessStatus;  // 3 send, 2 wait for the answer, 1 decode

// Polls a transceiver of another make for its frequency over the CAT line and keeps it in
// catFreq. Ends when setup byte 215 leaves '1' or the unit stops.
void CatSerial(Works& works);

void writeSerialCatPort(SerialPort& port, const uint8_t* data, int length);
void DecodeCatSerialCmd(Works& works, const uint8_t answer[5]);
