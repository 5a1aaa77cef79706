#pragma once

#include <string>

#include "sim/trx/TrxScript.h"

// One timed key press on the simulated console keyboard, written "SECONDS:KEY" with KEY one of
// F10, F11, F12, SysRq; the key name becomes the step's action. False for anything else.
bool ParseConsoleStep(const std::string& text, TrxScriptStep& step);
