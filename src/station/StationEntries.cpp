/*
 * Fills the table that binds each thread slot to its subsystem's function, so that code starting
 * threads, such as StartStation with entries.keyb and entries.timer, can go through the table
 * alone.
 */
#include "station/StationEntries.h"

#include "amp/Linear.h"
#include "bands/Selection.h"
#include "links/Cat.h"
#include "links/CatSerial.h"
#include "links/Serial.h"
#include "links/ZIBRead.h"
#include "remote/Link.h"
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
    entries.Wsocket = Wsocket;
    entries.Wclient = Wclient;
    entries.Cat = Cat;
    entries.ZIBRead = ZIBRead;
    entries.SearchCambioSoglie_TS = SearchCambioSoglie_TS;
    return entries;
}
