#pragma once

#include <string>

// Names the calling thread as ps, top -H, gdb and the journal show it. The kernel keeps at
// most 15 characters; a longer name is cut there rather than refused.
void SetThisThreadName(const char* name);
// The calling thread's name as the kernel holds it ("" if it cannot be read).
std::string ThisThreadName();
