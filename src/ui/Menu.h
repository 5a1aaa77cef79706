#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Works;

constexpr int kMenuEntries = 31;
constexpr int kMenuItems = 10;
constexpr int kKeyLabelStates = 16;  // states 0..11; the rest stay empty
constexpr int kKeyLabels = 12;       // key n: label 2n-2 upper line, 2n-1 lower line
constexpr int kLabelSize = 12;

struct MenuItem {
    char name[20] = {};
    uint8_t readOnly = 0;    // ENTER opens no editing
    uint8_t cursorEdit = 0;  // edited octet by octet with "<" and ">"
};

struct MenuEntry {
    int32_t id = 0;       // number shown before the entry
    char title[24] = {};  // "SCREEN SAVER TIMEOUT" needs 21 bytes
    MenuItem items[kMenuItems];
    int32_t itemCount = 0;
};

struct KeyLabels {
    char label[kKeyLabels][kLabelSize] = {};
    uint8_t longKeys = 0;
};
constexpr uint8_t kLongKey1 = 0x01;
constexpr uint8_t kLongKey6 = 0x20;

// Screen states of the panel.
enum ScreenState : int32_t {
    kScreenMain = 0,
    kScreenMenu = 1,
    kScreenEdit = 2,
    kScreenTune = 3,
    kScreenManual = 4,
    kScreenRetry = 5,
    kScreenBank = 6,
    kScreenTable = 7,
    kScreenSave = 8,
    kScreenUtilities = 9,
    kScreenCopy = 10,
    kScreenReset = 11,
};

extern MenuEntry menuPar[kMenuEntries];
extern const char SaveScreenVal[5][8];
extern const int32_t SaveScreen[5];

// The key labels are written by the refresh and the button thread and read by the refresh:
// every access goes through these, under one small lock.
void SetKeyLabel(int state, int label, const char* text);
std::string GetKeyLabel(int state, int label);
uint8_t GetLongKeys(int state);

// Fills the menu and the key labels, the formatted labels from the station's values, and
// sets menuCount. Leaves menuIdx and menuItem alone.
void InitMenuVesk(Works& works);

// The display text of menu entry index (0..30) into out (size bytes; 16 hold every text).
// Entries whose value is a choice of words write nothing for an item other than 0; an index
// outside the menu writes nothing. The four network entries also select their address for
// drawing (LAN_vect, LAN_idx).
void LoadParameterMenu(Works& works, char* out, size_t size, int index, int item);
