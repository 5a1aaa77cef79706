#include "station/StationEntries.h"

#include "amp/Linear.h"
#include "bands/Selection.h"
#include "links/CatSerial.h"
#include "links/Serial.h"
#include "ui/Gpio.h"
#include "ui/Keyb.h"
#include "ui/Refresh.h"

ThreadEntries StationEntries() {
    ThreadEntries entries;
    entries.GPIO = GPIO;
    entries.Linear = Linear;
    entries.Serial = Serial;
    entries.CatSerial = CatSerial;
    entries.timer = timer;
    entries.keyb = keyb;
    entries.SearchCambioSoglie_TS = SearchCambioSoglie_TS;
    return entries;
}
