#pragma once

#include <cstddef>

struct Works;

// One frame of the soft-key bar, the content of the screen state and the fault keys, into the
// draw picture (the caller has restored the background and presents the frame).
void LoadButtons(Works& works);
// Parts of LoadButtons: the state's content, the status information page and the transmit box.
void DrawParameters(Works& works);
void ViewStatusInfo(Works& works);
void ViewStatusTX(Works& works);

// Label setters: each changes its labels only while its screen state is shown.
void SetAttenuatorLabel(Works& works);                 // main: key 2 lower line
void SetModeWorkLabel(Works& works);                   // main: key 1 lower line, the bank
void LabelByPassATU(Works& works);                     // tune: key 5 lower line
void LabelByPassVesk(Works& works, const char* text);  // tune: key 5 lower line, this text
void LabelSAVEATU(Works& works);                       // save: bank and antenna
void LblCOPY(Works& works);                            // copy: origin and destination bank
void LblRESET(Works& works);                           // reset: the bank, or ALL
void LblMenuAntenna(Works& works);                     // bank: the interface name
void ImpostaLblManuale(Works& works);                  // manual: L, C and the network
// Main screen: the lower line of soft key 1..6 becomes text.
void SetMainKeyLabel(Works& works, int key, const char* text);
// The interface name of mode (0..2) into to; any other mode writes nothing.
void GetLblInterface(int mode, char* to, size_t size);

// True when a fault other than the temperature warnings and alarms 2, 22, 23, 24 is listed.
bool VerifyError(Works& works);

// The operating picture of workView into the background, and a fresh draw picture.
void SetWorkImg(Works& works);
// Leaves the status information page: 1 when it was shown (the key is used up), else 0.
int EscFromStatus(Works& works);
