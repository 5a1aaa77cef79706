#include "core/StationEntries.h"

ThreadEntries StationEntries() {
    ThreadEntries entries;
    return entries;
}
