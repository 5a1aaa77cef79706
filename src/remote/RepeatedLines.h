#pragma once

#include <string_view>

struct Works;

// True when a line said for every message of the link is to be said now (RepeatLimiter);
// when some of its kind were withheld, a line with their count comes first.
bool SayRepeated(Works& works, std::string_view kind);
