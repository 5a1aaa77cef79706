#pragma once

#include <string>
#include <vector>

// One run of the simulator program as a user starts it: its exit status and what it wrote to
// standard error.
struct SimRun {
    int status = -1;
    std::string output;
};

// Starts zibyop-sim with args; when stopAfterMs >= 0 it gets SIGTERM after that time. Bounded:
// the run is killed after 60 s whatever happens.
SimRun runSim(const std::vector<std::string>& args, int stopAfterMs = -1);
