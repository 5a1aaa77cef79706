#pragma once

#include <sys/types.h>

class SerialPort;
struct Works;

// Opens the amplifier port named by LinPort and applies the link's line settings. On failure
// failCode and failMsg tell the panel, which offers a restart; returns false.
bool OpenLinear(Works& works, SerialPort& port);

// Sends one frame: the CRC of the text as two lower-case hex digits, then the text. Starts the
// reply wait. Returns the bytes of the frame written; less than length + 2 is a failed write.
ssize_t writeLinearPort(SerialPort& port, const char* text, int length, Works& works);
