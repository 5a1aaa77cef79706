#pragma once

// The program's version as the start-up lines and the record show it. The build reads the
// project version from this line ("0.048" is version 0.48), so it is written nowhere else.
constexpr const char* kVersionText = "0.048";
