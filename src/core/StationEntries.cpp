#include "core/StationEntries.h"

#include "amp/Linear.h"

ThreadEntries StationEntries() {
    ThreadEntries entries;
    entries.Linear = Linear;
    return entries;
}
