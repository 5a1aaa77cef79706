/*
 * Turns one status reply of the amplifier into the shared record in Works, raises or clears the
 * faults it implies, and picks what the link does next. DecodeStatus runs its steps in a fixed
 * order: status bytes first, since the standby, attenuator and fault steps read them from the
 * record; then the measured values, which the temperature checks use; the next state last, so that
 * a tuning step finds this reply's values. DecodeCatCmd has already turned away replies that end
 * before position 29, so only the peak field needs its own length check.
 */
#include "amp/DecodeStatus.h"

#include "amp/Decode.h"
#include "amp/DecodeFields.h"
#include "amp/Linear.h"
#include "amp/LinearCommands.h"
#include "amp/Temperature.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {

using decode_fields::Decimal;
using decode_fields::HexChar;
using decode_fields::HexPair;

// Drops the protection flag only once a reset has been sent; without kFaultFlagResetSent both bits
// stay as they are. One atomic AND clears the two together and leaves the other bits of faultFlags
// alone.
void releaseProtectionFlags(Works& works) {
    if (works.faultFlags & kFaultFlagResetSent) {
        works.faultFlags.fetch_and(
            static_cast<uint8_t>(~(kFaultFlagProtection | kFaultFlagResetSent)));
    }
}

// Corrects byPassAmpl only when the amplifier's standby bit agrees with the request in byPassReq;
// when it contradicts the request too, the record is left alone here.
void standbyFollowsAmplifier(Works& works, const char* text, int n) {
    Log& log = *works.sys.log;
    const bool standby = (works.ampStat1 & kAmpStat1Standby) != 0;
    if (standby && works.byPassAmpl == 0 && works.byPassReq == 1) {
        ErrPrintf(log, "--------------- AMPL ERRORE : bypass on %.*s\n", n, text);
        works.byPassAmpl = 1;
    } else if (!standby && works.byPassAmpl == 1 && works.byPassReq == 0) {
        ErrPrintf(log, "--------------- AMPL ERRORE : bypass off %.*s\n", n, text);
        works.byPassAmpl = 0;
    }
}

// While the link has lost commands, what the amplifier reports wins over what was asked.
void stateFromAmplifier(Works& works) {
    Log& log = *works.sys.log;
    const bool standby = (works.ampStat1 & kAmpStat1Standby) != 0;
    if (standby && works.byPassAmpl == 0) {
        works.byPassAmpl = 1;
        ErrPrintf(log, "STATE DA ERRORE : bypass on\n");
    } else if (!standby && works.byPassAmpl == 1) {
        works.byPassAmpl = 0;
        ErrPrintf(log, "STATE DA ERRORE : bypass off\n");
    }
    const bool pad2 = (works.ampStat0 & kAmpStat0Pad2dB) != 0,
               pad3 = (works.ampStat0 & kAmpStat0Pad3dB) != 0;
    // Bit 0 of the step is the 2 dB pad and bit 1 the 3 dB pad: ampStat0 0x08 gives step 2, 0x0C
    // gives step 3. The same number indexes kLines below.
    const uint8_t step = pad3 && pad2 ? 3 : pad3 ? 2 : pad2 ? 1 : 0;
    if (step == works.Attenuator) return;
    works.Attenuator = step;
    works.attSel = step;
    if (works.ampCalls.SetAttenuatorLabel != nullptr) works.ampCalls.SetAttenuatorLabel(works);
    static const char* const kLines[] = {
        "STATE DA ERRORE : attenuatore 3dB=off 2dB=off\n",
        "STATE DA ERRORE : attenuatore 3dB=off 2dB=on\n",
        "STATE DA ERRORE : attenuatore 3dB=on 2dB=off\n",
        "STATE DA ERRORE : attenuatore 3dB=on 2dB=on\n",
    };
    ErrPrintf(log, "%s", kLines[step]);
}

void faultsFromStatus(Works& works) {
    const uint8_t prot = works.ampProt;
    if ((prot & kAmpProtMicroReset) && works.mrAck == 1) AddErrore(works, kFaultMicroReset);
    if (prot & (kAmpProtCauses | kAmpProtBandWarning)) {
        // The band warning goes before the other causes: 0x41 raises only kFaultBandStandby, and a
        // kFaultAmpProtection raised earlier is not deleted.
        if (prot & kAmpProtBandWarning) {
            AddErrore(works, kFaultBandStandby);
        } else {
            static const char* const kCauses[] = {"I OUT", "REFL", "FWD", "SENS PW", "FILTER TX"};
            // The highest set bit names the cause: 0x05 has bits 0 and 2 set and shows FWD.
            int highest = 0;
            for (int bit = 0; bit < 5; ++bit) {
                if (prot & (1 << bit)) highest = bit;
            }
            SetFaultLine2(works, kFaultAmpProtection, kCauses[highest]);
            AddErrore(works, kFaultAmpProtection);
        }
    } else {
        DeleteErrore(works, kFaultAmpProtection);
        releaseProtectionFlags(works);
    }
    // Bits 1..4: a search or its transceiver handshake is under way.
    constexpr uint8_t kTuneBusy = kTuneFlagAuto | kTuneFlagToRx | kTuneFlagSettle | kTuneFlagKeyed;
    if ((prot & kAmpProtPwrIn) && works.anValue == 1 && works.tuneState == 0 &&
        (works.tuneFlags & kTuneBusy) == 0) {
        AddErrore(works, kFaultPwrIn);
    }
    if (works.ampStat1 & kAmpStat1HighSwr) {
        AddErrore(works, kFaultHighSwr);
    } else {
        DeleteErrore(works, kFaultHighSwr);
        releaseProtectionFlags(works);
    }
    // Tested apart from the causes and the SWR trip: once the amplifier reports no active
    // protection, the flags may go even if one of those bits is still set.
    if ((works.ampStat1 & kAmpStat1Protection) == 0) releaseProtectionFlags(works);
}

void readings(Works& works, const char* text, int n) {
    const int inCounts = Decimal(text, n, 4, 4);
    const int fwdCounts = Decimal(text, n, 8, 4);
    const int reflCounts = Decimal(text, n, 12, 4);
    // Power goes with the square of the counts: 50 counts with a coefficient of 0.01 make 25 W.
    const float in = SearchK(works, 2) * float(inCounts) * float(inCounts);
    const float fwd = SearchK(works, 0) * float(fwdCounts) * float(fwdCounts);
    float refl =
        SearchK(works, 1) * float(reflCounts) * float(reflCounts) + SearchK(works, 3) * fwd;
    // A negative type 3 coefficient can pull the sum below zero: 4 W measured and -0.05 of 100 W
    // forward make -1 W, taken as 0 before the SWR is worked out.
    if (refl < 0) refl = 0;
    works.rawPwrIn = static_cast<uint16_t>(inCounts);
    works.rawFwd = static_cast<uint16_t>(fwdCounts);
    works.rawRefl = static_cast<uint16_t>(reflCounts);
    works.pwrIn = in;
    works.fwd = fwd;
    works.refl = refl;
    works.swr = SwrFromPowers(fwd, refl);
    works.rawCurrent = static_cast<float>(Decimal(text, n, 16, 4));
    works.temp1 = SmoothTemperature(works.temp1, CalcolaTemp(Decimal(text, n, 20, 4)));
    works.temp2 = SmoothTemperature(works.temp2, CalcolaTemp(Decimal(text, n, 24, 4)));
    // Positions 32..35 hold the peak; a reply that stops short keeps the last peak.
    if (works.EnablePwrPeak == 1 && n - 2 >= 35) {
        const int peakCounts = Decimal(text, n, 32, 4);
        const float cap = works.powerModel == '1' ? 130.0f : 70.0f;
        const float peak = SearchK(works, 0) * float(peakCounts) * float(peakCounts);
        works.pwrPeak = peak > cap ? cap : peak;
    }
}

// Only from the state just read: a search ended meanwhile by the key or the refresh stays
// ended.
void backToSearching(Works& works, uint8_t from) {
    // If another thread has changed tuneState since it was read, the exchange fails and writes
    // only the local copy in from.
    works.tuneState.compare_exchange_strong(from, 1);
}

void nextState(Works& works) {
    switch (works.tuneState) {
        case 0: {
            int32_t command = 0;
            // Queued commands wait here until the search is over, since only tuneState 0 takes
            // from the queue.
            linearProcessStatus = TakeCmdLinear(works, command) ? command : kLinkFrequencyPoll;
            break;
        }
        case 1:
            if (works.ampCalls.TuneTask != nullptr) works.ampCalls.TuneTask(works);
            linearProcessStatus = kCmdTunerWord;
            break;
        case 2:
            // State 2 puts one protection clear into the search; tuneState is back at 1 for the
            // next status reply.
            linearProcessStatus = kCmdClearProtections;
            backToSearching(works, 2);
            break;
        case 3:
            linearProcessStatus = kLinkStatusPoll;
            backToSearching(works, 3);
            break;
        default:
            linearProcessStatus = kLinkStatusPoll;
            break;
    }
}

}  // namespace

void DecodeStatus(Works& works, const char* text, int n) {
    Log& log = *works.sys.log;
    // A good reply ends this command's retries, the status poll's too.
    works.retryCount = 0;
    // One good status reply ends a recovery at stage 2; setting errRecovery to 0 keeps
    // GestErroreSerial from running again at the next one.
    if (works.errRecovery == 2) {
        GestErroreSerial(works);
        ErrPrintf(log, ">>> ERRORI: End Gest Errori!!\n");
        works.errRecovery = 0;
    }
    works.ampStat0 = HexChar(text[2]);
    works.ampStat1 = HexChar(text[3]);
    // The protection byte comes low nibble first.
    works.ampProt = HexPair(text[29], text[28]);
    standbyFollowsAmplifier(works, text, n);
    if (ExistError(works, kFaultComm)) stateFromAmplifier(works);
    faultsFromStatus(works);

    if (works.EnableLOGTemp == 1 && (works.ampStat1 & kAmpStat1Transmit) && works.logTempOn == 0) {
        ErrPrintf(log, "REMOVE file LOG \n");
        LogTempFunction(works, -1);
        LogTempFunction(works, 0);
        works.logTempOn = 1;
    }
    readings(works, text, n);
    searchPercentVentola(works);
    GestTemperatureFunction(works, kFaultTemp1High, kFaultTemp1Released, kFaultTemp1Warning,
                            works.temp1, works.MaxTemperature);
    GestTemperatureFunction(works, kFaultTemp2High, kFaultTemp2Released, kFaultTemp2Warning,
                            works.temp2, works.MaxTemperature2);
    nextState(works);
    works.sys.clock->sleepMs(10);
}
