#pragma once

#include <cstdint>

struct Works;

// Fault codes 0..24: each has a definition in faultTab (flag bits, two lines of text).
// Flag bits of a definition.
constexpr uint8_t kFaultRed = 0x01;         // red box instead of orange
constexpr uint8_t kFaultProtection = 0x02;  // trips the protection path
constexpr uint8_t kFaultTemporary = 0x04;   // temporary warning, removed by the fault key

// Bits of faultFlags.
constexpr uint8_t kFaultFlagProtection = 0x01;  // a protection fault is active
constexpr uint8_t kFaultFlagResetSent = 0x02;   // a protection reset was sent
constexpr uint8_t kFaultFlagTemporary = 0x04;   // temporary warnings are listed

// Fills faultTab with every code's flags and texts. Called once at start.
void InitFaultTable(Works& works);

// Rewrites line 2 of one fault's definition while other threads may be drawing it.
void SetFaultLine2(Works& works, int code, const char* text);

// The list of active faults, in order of arrival. Safe from any thread.
void AddErrore(Works& works, int code);
void DeleteErrore(Works& works, int code);
int ExistError(Works& works, int code);  // 1 if listed, else 0
int ExistAnError(Works& works);          // the oldest listed code, -1 when none

// Soft key 1 on the main screen: 1 if the press was used for fault handling, else 0.
int GPIO_Errori(Works& works);

// Recovery steps of the fault key and of the link after a reset burst.
void GestErrore(Works& works);
void GestErroreRemote(Works& works);
void GestErroreSerial(Works& works);
void ResetBiasCmd(Works& works);
void ClearDisplayError(Works& works);
int VerificaEsistonoErrori(Works& works);
void VerifyWarningTemporanei(Works& works);
void VerifyWarningTemporaneiDopoResetBias(Works& works);
