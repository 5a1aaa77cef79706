#pragma once

#include <cstdint>

struct Works;

// Fault codes 0..24: each has a definition in faultTab (flag bits, two lines of text, see
// FaultTable.cpp).
enum FaultCode : int {
    kFaultTemp1Released = 0,     // first temperature back below its limit
    kFaultHighSwr = 1,           // amplifier's high SWR trip
    kFaultTemp1High = 2,         // first temperature above its limit
    kFaultPwrIn = 3,             // input power protection
    kFaultComm = 4,              // amplifier link gave up a command
    kFaultRemoteUsb = 5,         // receiver USB stream stopped or missing
    kFaultAudioMissing = 6,      // no USB sound device at remote start
    kFaultZibModeOff = 7,        // transceiver link not enabled at remote start
    kFaultTrxLink = 8,           // transceiver serial link silent or not opened
    kFaultAudioRead = 9,         // audio capture stopped
    kFaultAudioWrite = 10,       // audio playback stopped
    kFaultWebSocket = 11,        // web socket warning
    kFaultTuneTimeout = 12,      // tuning reading limit without a target SWR
    kFaultTuneSwr = 13,          // tuning reading limit with a target SWR
    kFaultTuneAborted = 14,      // transceiver never sent the tuning carrier
    kFaultAmpProtection = 15,    // amplifier protection, line 2 the cause
    kFaultMicroReset = 16,       // amplifier micro reset
    kFaultCmdNotAvailable = 17,  // attenuator key while transmitting in standby
    kFaultTuneMaxSwr = 18,       // tuning ended above the SWR worth storing
    kFaultBandStandby = 19,      // band warning, amplifier in standby
    kFaultRemoteCat = 20,        // CAT bridge stopped
    kFaultTemp2Released = 21,    // second temperature back below its limit
    kFaultTemp2High = 22,        // second temperature above its limit
    kFaultTemp1Warning = 23,     // first temperature close to its limit
    kFaultTemp2Warning = 24,     // second temperature close to its limit
};

// Flag bits of a definition.
constexpr uint8_t kFaultRed = 0x01;         // red box instead of orange
constexpr uint8_t kFaultProtection = 0x02;  // trips the protection path
constexpr uint8_t kFaultTemporary = 0x04;   // temporary warning, removed by the fault key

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
