#pragma once

struct Works;

// The two ends of the remote link: the server in the amplifier unit, the client at the
// operator's place. Each serves one connection at a time until the unit stops.
void Wsocket(Works& works);
void Wclient(Works& works);

// Bounds that keep a silent or half-finished peer from holding the one-peer server.
constexpr int kHandshakeLimitMs = 5000;   // from the accept to the complete request
constexpr int kLoginLimitMs = 5000;       // from the response to the login frame
constexpr int kWrongLoginPauseMs = 1000;  // before the next connection is taken
