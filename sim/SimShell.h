#pragma once

#include <string>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Shell.h"

// The simulator's command interpreter: it runs nothing. It logs every command it is asked to
// run, answers the settings-folder remounts with success, and carries out "rm" of a file
// inside the sandbox itself. Anything else fails with status 127. The temperature query
// "my_temp", asked once a second, is answered without a log line: the CPU temperature in °C,
// then the GPU's as "temp=NN.N'C", both drifting slowly with the clock. The count of the
// transceiver's USB sound devices is 1.
class SimShell : public Shell {
  public:
    SimShell(std::string root, Log& log, Clock& clock)
        : root_(std::move(root)), log_(log), clock_(clock), startUs_(clock.monotonicUs()) {}

    ShellResult run(const std::string& command) override;
    ShellResult read(const std::string& command, std::string& output) override;

  private:
    ShellResult answer(const std::string& command);
    std::string temperatures();

    std::string root_;
    Log& log_;
    Clock& clock_;
    int64_t startUs_;
};
