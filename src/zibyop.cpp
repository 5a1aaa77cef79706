// The unit's program: no arguments, no environment, the production paths.
#include "platform/Platform.h"
#include "platform/StopSignal.h"
#include "station/Station.h"

int main() {
    InstallStopSignals();
    Platform platform = MakeProductionPlatform();
    return RunStation(platform);
}
