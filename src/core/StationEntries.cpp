#include "core/StationEntries.h"

#include "bands/Selection.h"

ThreadEntries StationEntries() {
    ThreadEntries entries;
    entries.SearchCambioSoglie_TS = SearchCambioSoglie_TS;
    return entries;
}
