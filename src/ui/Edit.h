#pragma once

#include "ui/Network.h"

struct Works;

// The operations of the edit screen's keys: 6 ENTER, 4 minus, 5 plus, 2 left, 3 right.
enum EditOperation : int {
    kEditEnter = 0,
    kEditMinus = 1,
    kEditPlus = 2,
    kEditLeft = 3,
    kEditRight = 4,
};

// Acts on the menu entry menuIdx: changes its value within its range, saves it, or carries out
// its action. Returns 1 when the operation may repeat while its key is held, else 0 (also for
// an operation or an entry that does nothing).
int ModifyParameter(Works& works, int operation);

// One key on an address of the network settings: minus and plus change the octet under the
// cursor as a byte (0 - 1 is 255, 255 + 1 is 0), left and right move the cursor over the four
// octets, wrapping. Returns the cursor.
int ModifyIP(int operation, int cursor, AddrOctets& octets);

// Results of the equipment check before remote operation.
enum RemoteCheck : int {
    kRemoteAllFound = 0,
    kRemoteNoReceiver = 1,  // the receiver's USB device is missing
    kRemoteNoCat = 2,       // the CAT port does not answer
    kRemoteNoAudio = 3,     // the transceiver's audio is missing
};
// The check through the station's seam; without one, the receiver counts as missing, as it
// does where USB cannot be reached.
int FindRemoteEquipment(Works& works);

// Number of USB devices of the transceiver's audio codec (vendor 0d8c) present.
int Get_AudioZIB(Works& works);
