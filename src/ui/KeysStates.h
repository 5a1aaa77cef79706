#pragma once

#include <mutex>

struct Works;

// One key event as the screen-state handlers see it.
struct KeyPress {
    int key;      // 1..6
    bool isLong;  // long press or repeat of this key
};

// The handlers of the screen states, one group per file; each returns what DecodeTasto
// returns (1: the action may repeat while the key is held).
int KeysMain(Works& works, const KeyPress& press);       // KeysMain.cpp
int KeysMenu(Works& works, const KeyPress& press);       // KeysMenu.cpp
int KeysEdit(Works& works, const KeyPress& press);       // KeysMenu.cpp
int KeysRetry(Works& works, const KeyPress& press);      // KeysMenu.cpp
int KeysTune(Works& works, const KeyPress& press);       // KeysTune.cpp
int KeysManual(Works& works, const KeyPress& press);     // KeysTune.cpp
int KeysBank(Works& works, const KeyPress& press);       // KeysTables.cpp
int KeysTable(Works& works, const KeyPress& press);      // KeysTables.cpp
int KeysSave(Works& works, const KeyPress& press);       // KeysTables.cpp
int KeysUtilities(Works& works, const KeyPress& press);  // KeysBanks.cpp
int KeysCopy(Works& works, const KeyPress& press);       // KeysBanks.cpp
int KeysReset(Works& works, const KeyPress& press);      // KeysBanks.cpp

// The key actions change the screen's pictures between two frames of the refresh: under
// the drawing lock, which is held for that change and nothing else.
std::unique_lock<std::mutex> BetweenFrames(Works& works);
// With the lock held: a named picture as the background.
void ShowPicture(Works& works, const char* name);
// Under the lock of its own: leaving the status page (1 when it was shown).
int KeyEscFromStatus(Works& works);

// The interface name of the current bank into the bank state's key-2 label.
void PutBankInterfaceLabel(Works& works);
// Steps a cursor by one within 0..count - 1, wrapping at both ends.
int StepWrapped(int value, int step, int count);
