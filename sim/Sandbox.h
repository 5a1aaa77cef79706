#pragma once

#include <string>

// Prepares the folder the simulated station runs in: the settings folder, the network
// settings folder, the device folder and /tmp, all under root, the example tables of a station
// where the settings folder lacks them, and the installation's marker file. With an empty root
// a fresh folder is made under the program's build folder. Returns the root, or an empty text
// when it cannot be made.
std::string PrepareSandbox(const std::string& root);
