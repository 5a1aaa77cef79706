#pragma once

struct Works;

// The two ends of the remote link: the server in the amplifier unit, the client at the
// operator's place. Each has one logged-in connection at a time until the unit stops; the
// server takes several connections through their handshake and login at once.
void Wsocket(Works& works);
void Wclient(Works& works);

// Bounds that keep a silent or half-finished peer from holding the one-peer server.
constexpr int kHandshakeLimitMs = 5000;    // from the accept to the complete request
constexpr int kLoginLimitMs = 5000;        // from the response to the login frame
constexpr int kWrongLoginPauseMs = 1000;   // between a wrong phrase and the next comparison
constexpr int kSilentPeerLimitMs = 10000;  // no frame for this long: the peer is gone
