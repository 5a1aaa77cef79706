// The unit's program: no arguments, no environment, the production paths.
#include "station/Station.h"
#include "platform/Platform.h"
#include "platform/StopSignal.h"

int main() {
    InstallStopSignals();
    Platform platform = MakeProductionPlatform();
    return RunStation(platform);
}
