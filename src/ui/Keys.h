#pragma once

struct Works;

// Acts on one key event of the panel: key 1..6, and longMask with bit (key - 1) set for a long
// press or a repeat (0 for a short press, given on release). Wakes the screen saver, offers
// key 1 to the fault list first, then acts by the screen state. Returns 1 when the action may
// repeat while the key stays down, else 0.
int DecodeTasto(Works& works, int key, int longMask);
