#pragma once

// SIGTERM and SIGINT only raise a flag; the main routine reads it and stops the station in
// order, as the console's stop key does.
void InstallStopSignals();
bool StopRequested();
// The same request from inside the process (the simulator's run time, tests).
void RequestStop();
void ClearStopRequest();
