#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/amp/AmpModel.h"

// The controller's side of the CRC-framed protocol, apart from the port.

// 1-Wire CRC-8 over text (kept apart from the unit's own code on purpose: the two ends must
// agree by the protocol, not by sharing one routine).
uint8_t SimCrc8(std::string_view text);

// Splits one frame "ccTEXT;" and checks its CRC written in lower-case hex.
bool SimFrameCrcGood(std::string_view frame);

// The refusal of a command: its two letters and '?' as the third character.
std::string SimRefusal(std::string_view text);

// The answer to one well-framed command text, acting on the model; empty when the command is
// unknown or malformed (the caller refuses it). Sets parked after "MR1;".
std::string SimAnswer(AmpModel& model, std::string_view text, bool& parked);

// The printable identification text of blocks 0 and 1.
extern const char* const kSimIdentification[2];
