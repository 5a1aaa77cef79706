#include "core/CommandQueue.h"
#include "core/SetupRecord.h"
#include "core/StartupCommands.h"
#include "core/Threads.h"
#include "core/Works.h"
#include "faults/Faults.h"

namespace {
char hexDigit(unsigned value) {
    return "0123456789ABCDEF"[value & 0x0F];
}
}  // namespace

int GPIO_Errori(Works& works) {
    Log& log = *works.sys.log;
    if (works.faultFlags.load() != 0) {
        ErrPrintf(log, "----------> 1- ERRORI!!\n");
        GestErrore(works);
        return 1;
    }
    const int oldest = ExistAnError(works);
    if (oldest < 0) return 0;
    ErrPrintf(log, "----------> 2- ERRORI!!\n");
    GestErroreRemote(works);
    // The first temperature alarm stays while the sensor is hot: the key does its own job.
    if (oldest == kFaultTemp1High) return 0;
    VerificaEsistonoErrori(works);
    return 1;
}

void GestErrore(Works& works) {
    Log& log = *works.sys.log;
    ErrPrintf(log, ">>> ERRORI: GestErrore\n");
    const uint8_t flags = works.faultFlags.load();
    // A micro reset is listed as a temporary warning, but deleting it would leave the
    // amplifier as its restart left it (standby, fan off) and the next status reply would list
    // it again: it takes the reset burst, which sends the start-up list again.
    if ((flags & kFaultFlagProtection) != 0 || ExistError(works, kFaultMicroReset) == 1) {
        ErrPrintf(log, ">>> ERRORI: ResetBiasCmd\n");
        ResetBiasCmd(works);
        works.cmdBurst = 1;
        works.errRecovery = 1;
    } else if ((flags & kFaultFlagTemporary) != 0) {
        VerifyWarningTemporanei(works);
        works.faultFlags.fetch_and(static_cast<uint8_t>(~kFaultFlagTemporary));
    } else if (ExistAnError(works) >= 0) {
        ErrPrintf(log, ">>> ERRORI2: VerificaEsistonoErrori\n");
        VerificaEsistonoErrori(works);
    }
    GestErroreRemote(works);
}

void ResetBiasCmd(Works& works) {
    if (works.ampProt.load() != 0 || (works.ampStat1.load() & kAmpStat1HighSwr) != 0) {
        IncPNTIn_CMDLinear(kCmdClearProtections, works);
        ErrPrintf(*works.sys.log, ">>> ERRORI: RESET Protezione AMPL!\n");
    }
    if ((works.ampProt.load() & kAmpProtMicroReset) != 0) {
        InitMicroCmd(works);
        // The restart stopped the fan: the next status reply commands it again.
        works.fanPctSent = kFanSpeedUnknown;
    }
    IncPNTIn_CMDLinear(kCmdProtectionOff, works);
    IncPNTIn_CMDLinear(works.byPassAmpl.load() == 1 ? kCmdStandby : kCmdOperate, works);
    IncPNTIn_CMDLinear(kCmdAttenuator, works);
}

void GestErroreSerial(Works& works) {
    ClearDisplayError(works);
    if ((works.faultFlags.load() & kFaultFlagProtection) != 0) {
        VerifyWarningTemporaneiDopoResetBias(works);
    }
    if ((works.faultFlags.load() & kFaultFlagTemporary) != 0) {
        VerifyWarningTemporanei(works);
        works.faultFlags.fetch_and(static_cast<uint8_t>(~kFaultFlagTemporary));
    }
    if (ExistAnError(works) >= 0) VerificaEsistonoErrori(works);
}

void ClearDisplayError(Works& works) {
    works.faultFlags.fetch_or(kFaultFlagResetSent);
    for (int code : {kFaultTuneTimeout, kFaultTuneSwr, kFaultTuneAborted})
        DeleteErrore(works, code);
    // The status nibble as the character the amplifier sent it.
    ErrPrintf(*works.sys.log, " -->reset protezione %c\n", hexDigit(works.ampStat1.load()));
}

int VerificaEsistonoErrori(Works& works) {
    const int oldest = ExistAnError(works);
    if (oldest < 0) return -1;
    ErrPrintf(*works.sys.log, "FOUND ERR: %d \n", oldest);
    ResetBiasCmd(works);
    VerifyWarningTemporaneiDopoResetBias(works);
    return oldest;
}

void GestErroreRemote(Works& works) {
    namespace p = setup_pos;
    Log& log = *works.sys.log;
    SetupRecord& setup = *works.setup;
    ErrPrintf(log, ">>> RESTART REMOTE: %i %i audio %x %x\n", works.remoteMode.load(),
              works.remoteFault.load(), setup.at(p::EnableWrite), setup.at(p::EnableRead));
    if (works.remoteMode.load() != 1 || works.remoteFault.load() != 1) return;
    ErrPrintf(log, ">>> RESTART REMOTE!\n");
    works.remoteFault = 0;
    if (setup.is(p::EnableWrite, '0')) {
        setup.set(p::EnableWrite, '1');
        ErrPrintf(log, "start audio write\n");
        StartThreadAudioWrite(works);
    }
    if (setup.is(p::EnableRead, '0')) {
        setup.set(p::EnableRead, '1');
        ErrPrintf(log, "start audio read\n");
        StartThreadAudioRead(works);
    }
    if (setup.is(p::EnableCAT, '0')) {
        setup.set(p::EnableCAT, '1');
        StartThreadCAT(works);
    }
    if (setup.is(p::EnableFFT, '0')) {
        setup.set(p::EnableFFT, '1');
        StartZibReadFFT(works);
    }
}
