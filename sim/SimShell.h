#pragma once

#include <string>

#include "platform/Log.h"
#include "platform/Shell.h"

// The simulator's command interpreter: it runs nothing. It logs every command it is asked to
// run, answers the settings-folder remounts with success, and carries out "rm" of a file
// inside the sandbox itself. Anything else fails with status 127.
class SimShell : public Shell {
  public:
    SimShell(std::string root, Log& log) : root_(std::move(root)), log_(log) {}

    ShellResult run(const std::string& command) override;
    ShellResult read(const std::string& command, std::string& output) override;

  private:
    ShellResult answer(const std::string& command);

    std::string root_;
    Log& log_;
};
