#pragma once

// The program's version as the start-up lines and the record show it. The build reads the
// project version from this line (the minor part without its leading zeros), so it is
// written nowhere else.
constexpr const char* kVersionText = "0.048";
