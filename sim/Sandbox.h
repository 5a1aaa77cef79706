#pragma once

#include <string>
#include <vector>

// Prepares the folder the simulated station runs in: the settings folder, the network
// settings folder, the device folder and /tmp, all under root, the example tables of a station
// where the settings folder lacks them, and the installation's marker file. With an empty root
// a fresh folder is made under the program's build folder. Returns the root, or an empty text
// when it cannot be made. Where something other than a file stands in an example's place (a
// folder named like a table), the example is left out and a line naming the path is added to
// notices: the station starts and meets that path as it would on a unit.
std::string PrepareSandbox(const std::string& root, std::vector<std::string>* notices = nullptr);
