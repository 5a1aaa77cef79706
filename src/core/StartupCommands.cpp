#include "core/StartupCommands.h"

#include "core/CommandQueue.h"
#include "core/Works.h"

void InitMicroCmd(Works& works) {
    ErrPrintf(*works.sys.log, "Init CRT ... \n");
    for (int32_t command : {0, 36, 37, 38, 17})
        IncPNTIn_CMDLinear(command, works);
    if (works.entries.SearchCambioSoglie_TS != nullptr) works.entries.SearchCambioSoglie_TS(works);
    for (int32_t command : {21, 7, 12, 11, 24, 33, 34, 13, 32})
        IncPNTIn_CMDLinear(command, works);
}
