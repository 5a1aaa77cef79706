/*
 * Turns a command state number into the text for the wire and, after the write, applies the record
 * changes that go with it and names the next state. sendCommand calls BuildLinearCommand first and
 * AfterLinearCommand second, with the same number and the same command. Values are read from the
 * shared record while the text is built, so a queued command carries what holds at sending, not at
 * queueing. Commands that rework the tuner word change the record during the build, which is why
 * the sender asks IsTunerWordCommand beforehand and takes the lock around the whole exchange.
 */
#include "amp/LinearCommands.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Works.h"

namespace {

// The attribute has the compiler check formats against their arguments; 2 and 3 are parameter
// positions counted from one.
void printCommand(LinearCommand& command, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

void printCommand(LinearCommand& command, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(command.text, sizeof command.text, fmt, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so it is capped at what the
    // buffer holds: 40 becomes 31. An encoding error gives length 0.
    command.length = n < 0 ? 0 : std::min(n, static_cast<int>(sizeof command.text) - 1);
}

void setCommandText(LinearCommand& command, const char* text) {
    printCommand(command, "%s", text);
}

// Bit 1 of the second character of the general settings tells the amplifier whether the
// unit runs in generic mode.
std::string withGenericModeBit(std::string settings, bool generic) {
    // Needs at least two characters, which the caller's length check ensures. The bit is changed
    // in the character code itself: '0' (0x30) becomes '2' (0x32) and back, the other bits staying
    // as read.
    const char c = settings[1];
    settings[1] = static_cast<char>(generic ? (c | 0x02) : (c & ~0x02));
    return settings;
}

}  // namespace

void SetAttenuatorCMD(int step, LinearCommand& command) {
    static const char* const kSteps[] = {"AT00;", "AT01;", "AT10;", "AT11;"};
    // A step outside 0..3 falls back to step 0, which keeps the index inside the table.
    setCommandText(command, kSteps[(step >= 0 && step <= 3) ? step : 0]);
}

bool IsTunerWordCommand(int number) {
    return number == kCmdTuneRecall || number == kCmdTuneBypass || number == kCmdTuneClear;
}

// On false nothing may be written: the sender logs the number and returns to the status poll.
bool BuildLinearCommand(Works& works, int number, LinearCommand& command) {
    switch (number) {
        case kCmdReadVersion:
            setCommandText(command, "VSM;");
            return true;
        case kLinkStatusPoll:
            setCommandText(command, "ST;");
            return true;
        case kCmdAntenna:
            // The record counts antennas from 0, the wire from 1: antenna 0 goes out as "SA1;".
            printCommand(command, "SA%d;", works.antenna.load() + 1);
            return true;
        case kLinkFrequencyPoll:
            setCommandText(command, "FM;");
            return true;
        case kCmdFrequency:
            // Padded to eleven digits: 14200000 gives "FA00014200000;".
            printCommand(command, "FA%011lu;", static_cast<unsigned long>(works.freq.load()));
            return true;
        case kCmdReadTunerWord:
            setCommandText(command, "MT;");
            return true;
        case kCmdTunerWord:
            printCommand(command, "MT1%08X;", works.tuneVal.load());
            return true;
        case kCmdFreqSensor:
            // Integer division drops the last digit: sensor 1 with period 1234 gives "FS10123;".
            printCommand(command, "FS%01d%04d;", works.FreqSensIn.load(),
                         works.FreqPeriodTime.load() / 10);
            return true;
        case kCmdClearProtections:
            setCommandText(command, "CPFFFF;");
            return true;
        case kCmdAttenuator:
            SetAttenuatorCMD(works.Attenuator, command);
            return true;
        case kCmdAttenuatorTune:
            SetAttenuatorCMD(works.AttenuatorTune, command);
            return true;
        case kCmdAttenuatorMax:
            SetAttenuatorCMD(3, command);
            return true;
        case kCmdProtectionOff:
            setCommandText(command, "MP0;");
            return true;
        case kCmdProtectionOn:
            setCommandText(command, "MP1;");
            return true;
        case kCmdOperate:
            setCommandText(command, "AB0;");
            return true;
        case kCmdStandby:
            setCommandText(command, "AB1;");
            return true;
        case kCmdAnValue:
            printCommand(command, "AN%d;", works.anValue.load());
            return true;
        case kCmdThresholds:
            // The fields have no separators and %04d pads but does not cut, so each value has to
            // stay within 0..9999 to keep its place.
            printCommand(command, "TS%04d%04d%04d%04d;", works.tsPwin.load(), works.tsFwd.load(),
                         works.tsRefl.load(), works.tsCorrente.load());
            return true;
        case kCmdFan:
            printCommand(command, "FN1%03d;", works.fanPct.load());
            return true;
        case kCmdProtectionParams:
            printCommand(command, "PS%04d%04d%04d%04d;", works.PSpar1.load(), works.PSpar2.load(),
                         works.PSpar3.load(), works.PSpar4.load());
            return true;
        case kCmdTuneRecall:
            // The load comes before the word is read, so whatever it leaves in tuneVal is sent;
            // with no call-out set, the present word goes out.
            if (works.ampCalls.LoadTuneFromMEM != nullptr) {
                works.ampCalls.LoadTuneFromMEM(works, works.antenna);
            }
            works.byPassATU = 0;
            printCommand(command, "MT1%08X;", works.tuneVal.load());
            return true;
        case kCmdFilter:
            // Two lower-case hex digits: code 10 gives "SF300000a;".
            printCommand(command, "SF30000%02x;", works.filterCode.load());
            return true;
        case kCmdMicroReset:
            setCommandText(command, "MR1;");
            return true;
        case kCmdMicroResetArm:
            setCommandText(command, "MR0;");
            return true;
        case kCmdGenericModeParams:
            printCommand(command, "GM%04d%04d;", works.GMpar1.load(), works.GMpar2.load());
            return true;
        case kCmdReadGeneralSettings:
            setCommandText(command, "GS;");
            return true;
        case kCmdGeneralSettings: {
            // Settings that were never read whole from the amplifier are not written back.
            const std::string read = works.genSettings.get();
            // The exact length also guarantees the second character that withGenericModeBit
            // changes.
            if (read.size() != 10) {
                LogPrintf(*works.sys.log, kLogError, "Linear: general settings not read (%s)",
                          read.c_str());
                return false;
            }
            const std::string settings = withGenericModeBit(read, works.ModeWorkIdx == 0);
            // Stored before the write, so building the command again starts from the changed text
            // and, in the same mode, yields the same one.
            works.genSettings.set(settings);
            printCommand(command, "GS%s;", settings.c_str());
            return true;
        }
        case kCmdReadIdent0:
            setCommandText(command, "ER0000;");
            return true;
        case kCmdReadIdent1:
            setCommandText(command, "ER0001;");
            return true;
        case kCmdReadIdent2:
            setCommandText(command, "ER0002;");
            return true;
        case kCmdTuneBypass: {
            works.byPassATU = 1;
            // Sets bit 16 and clears bits 18 and 23, leaving the rest: 0x00840012 becomes
            // 0x00010012.
            const uint32_t word = (works.tuneVal.load() | (1u << 16)) & ~((1u << 18) | (1u << 23));
            works.tuneVal = word;
            printCommand(command, "MT1%08X;", word);
            return true;
        }
        case kCmdTuneClear:
            works.byPassATU = 0;
            works.tuneVal = 0;
            works.tuneC = 0;
            works.tuneL = 0;
            // Only bit 23 is left set, so the text is "MT100800000;".
            works.tuneVal = 1u << 23;
            printCommand(command, "MT1%08X;", works.tuneVal.load());
            return true;
        default:
            return false;
    }
}

// Runs even when the write failed, since sendCommand leaves that to the reply time-out. The
// changes made here therefore record what was requested, not what the amplifier confirmed.
int AfterLinearCommand(Works& works, int number, const LinearCommand& command) {
    Log& log = *works.sys.log;
    switch (number) {
        case kCmdTunerWord:
            // Keeps the bypass flag in step with bit 16 of the word: 0x00010012 gives 1,
            // 0x00800000 gives 0.
            works.byPassATU = static_cast<uint8_t>((works.tuneVal.load() >> 16) & 1u);
            break;
        case kCmdAttenuator:
        case kCmdAttenuatorTune:
        case kCmdAttenuatorMax:
        case kCmdAnValue:
        case kCmdProtectionParams:
        case kCmdFilter:
        case kCmdGenericModeParams:
            ErrPrintf(log, ">> %s\n", command.text);
            break;
        case kCmdOperate:
            works.byPassReq = 0;
            ErrPrintf(log, ">> AB0;\n");
            break;
        case kCmdStandby:
            works.byPassReq = 1;
            works.attSel = 4;
            ErrPrintf(log, ">> AB1;\n");
            break;
        case kCmdMicroReset:
            // fetch_or raises this flag without disturbing others that another thread may set
            // meanwhile.
            works.updateFlags.fetch_or(kUpdateFlagFwUpdating);
            works.screenState = 0;
            // No reply is awaited: a wait here would time out and start the retries, sending the
            // reset again.
            return kLinkParked;
        case kCmdReadGeneralSettings:
            ErrPrintf(log, ">>r: %s\n", command.text);
            break;
        default:
            break;
    }
    return kLinkWaitReply;
}
