#pragma once

#include <string>

// Points the station device path (such as "/dev/ttyUSB1") under root at a peer's
// pseudo-terminal.
bool AttachPeer(const std::string& root, const std::string& device, const std::string& pty);

// Both transceiver links default to /dev/ttyUSB1. A sandbox without a setup file of its own
// starts with the default setup whose CAT poll port is /dev/ttyUSB2, so that the transceiver
// (/dev/ttyUSB1) and the CAT peer (/dev/ttyUSB2) each have their line, and without the remote
// server (WebSocket 0).
bool SeedSandboxSetup(const std::string& root);
