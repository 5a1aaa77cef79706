// The maintenance entries of the settings menu: factory default, hardware off, firmware and
// panel program updates, and the remote-service shell. Each is armed (or fired) by the value
// keys and carried out by ENTER.
#include "amp/AmpState.h"
#include "bands/Bands.h"
#include "core/CommandQueue.h"
#include "core/Setup.h"
#include "core/Works.h"
#include "ui/Edit.h"
#include "ui/EditEntries.h"
#include "ui/Keyb.h"

namespace {

constexpr int kBanks = 20;  // every bank a table file can belong to
constexpr uint8_t kBoardOffHw = 0x85;
constexpr const char* kUiUpdateScript = "/opt/ZibYop/getpack.sh";

// Toggles an arming bit of updateFlags; true when ENTER finds it armed.
bool armOrAsk(Works& works, uint8_t bit, int operation) {
    if (operation != kEditEnter) {
        works.updateFlags.fetch_xor(bit);
        return false;
    }
    return (works.updateFlags & bit) != 0;
}

// The amplifier is told the settings the defaults changed, as it is at start-up, and the
// current bank's tables (now the defaults) replace those still in memory, which the next save
// would otherwise write back.
void applyDefaultsInForce(Works& works) {
    LoadAllBankTable(works, works.NumBanco);
    works.bandRow = -1;
    for (int32_t command :
         {kCmdAntenna, kCmdAttenuator, kCmdFreqSensor, kCmdProtectionParams, kCmdGenericModeParams})
        IncPNTIn_CMDLinear(command, works);
}

void factoryReset(Works& works) {
    DeleteBanks(works, 0, kBanks);
    FactoryDefaultSetup(works);
    works.factoryArm = 0;
    applyDefaultsInForce(works);
}

}  // namespace

int EditFactoryDefault(Works& works, int operation) {
    if (operation != kEditEnter) {
        works.factoryArm = works.factoryArm == 0 ? 1 : 0;
    } else if (works.factoryArm != 0) {
        factoryReset(works);
    }
    return 0;
}

int EditOffHw(Works& works, int) {
    works.boardCmd = kBoardOffHw;
    return 0;
}

int EditFwUpdate(Works& works, int operation) {
    if (armOrAsk(works, kUpdateFlagFwArm, operation)) {
        IncPNTIn_CMDLinear(kCmdMicroReset, works);
        ErrPrintf(*works.sys.log, "Start AGGFW\n");
    }
    return 0;
}

int EditUiUpdate(Works& works, int operation) {
    if (armOrAsk(works, kUpdateFlagUiArm, operation)) {
        ErrPrintf(*works.sys.log, "Start AGG UI...\n");
        works.sys.shell->run(kUiUpdateScript);
    }
    return 0;
}

int EditRemoteService(Works& works, int operation) {
    if (armOrAsk(works, kUpdateFlagRemoteService, operation)) {
        RemoteConnection(works);
        ErrPrintf(*works.sys.log, "Start REMOTE SRV\n");
    }
    return 0;
}
