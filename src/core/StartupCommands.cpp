#include "core/StartupCommands.h"

#include "core/CommandQueue.h"
#include "core/Works.h"

namespace {

// Before the thresholds: version, identification blocks, protection mode off.
constexpr LinearCmd kBeforeThresholds[] = {kCmdReadVersion, kCmdReadIdent0, kCmdReadIdent1,
                                           kCmdReadIdent2, kCmdProtectionOff};
// After them; the last one's reply arms the micro-reset fault.
constexpr LinearCmd kAfterThresholds[] = {
    kCmdAnValue,          kCmdAntenna,           kCmdFreqSensor,          kCmdTunerWord,
    kCmdProtectionParams, kCmdGenericModeParams, kCmdReadGeneralSettings, kCmdClearProtections,
    kCmdMicroResetArm};

}  // namespace

// The whole list may use the queue's protection room: it is also what brings the controller
// back to a known state after a micro reset.
void InitMicroCmd(Works& works) {
    ErrPrintf(*works.sys.log, "Init CRT ... \n");
    for (int32_t command : kBeforeThresholds)
        IncPNTIn_CMDLinearProtection(command, works);
    if (works.entries.SearchCambioSoglie_TS != nullptr) works.entries.SearchCambioSoglie_TS(works);
    for (int32_t command : kAfterThresholds)
        IncPNTIn_CMDLinearProtection(command, works);
}
