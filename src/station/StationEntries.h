#pragma once

#include "core/Threads.h"

// The thread bodies of every subsystem built into this program.
ThreadEntries StationEntries();
