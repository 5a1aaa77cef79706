#pragma once

struct Works;

// Length of the status record sent to a logged-in remote peer.
constexpr int kStatusRecordLength = 44;

// The status record: band, interface mode, attenuator, antenna, standby, tuner, tuning, SWR,
// powers, temperature, supply, current, bank and last fault, each at its fixed place and
// width. buffer gets the 44 characters and a closing NUL. A value too wide for its field is cut
// to the field, so that every later field keeps its place.
void CreaBufferDiStato(Works& works, char (&buffer)[kStatusRecordLength + 1]);
