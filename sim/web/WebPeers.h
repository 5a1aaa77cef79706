#pragma once

#include <functional>

class AmpController;
class Ft817;
class TrxController;
class VirtualScreen;

// What the browser panel shows and works: the unit's screen, the simulated peers, and the
// keys. A key seam left empty answers the browser that the key is not wired.
struct WebPeers {
    const VirtualScreen* screen = nullptr;
    AmpController* amplifier = nullptr;
    TrxController* transceiver = nullptr;
    Ft817* catPeer = nullptr;
    // Panel key 1..6 down (level low) or released; false when the key cannot be set.
    std::function<bool(int key, bool down)> panelKey;
    // One press of a console key by its Linux key code (68 F10, 87 F11, 88 F12, 99 SysRq).
    std::function<bool(int code)> consoleKey;
};
