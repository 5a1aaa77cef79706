/*
 * Fills in the amplifier's thread body and threshold step; start() refuses the entries left null.
 */
#include "core/StationEntries.h"

#include "amp/Linear.h"
#include "bands/Selection.h"

ThreadEntries StationEntries() {
    ThreadEntries entries;
    entries.Linear = Linear;
    entries.SearchCambioSoglie_TS = SearchCambioSoglie_TS;
    return entries;
}
