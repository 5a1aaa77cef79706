#include "station/WireStation.h"

#include "core/Works.h"
#include "links/Cat.h"
#include "remote/Messages.h"
#include "station/StationEntries.h"
#include "tuner/AutoTune.h"
#include "tuner/TuneMemory.h"
#include "ui/Labels.h"

void WireStationRecord(Works& works, StationObjects& objects) {
    works.setup = &objects.setup;
    works.wsSendMut = &objects.wsSendMut;
    works.wsLoginMut = &objects.wsLoginMut;
    works.trxParams = &objects.trxParams;
    works.serMut = &objects.serMut;
    works.plotData = &objects.plotRecord;

    works.entries = StationEntries();

    // The link's tuner-word commands recall from the tune memory under the tuner-word lock.
    works.ampCalls.LoadTuneFromMEM = LoadTuneFromMEM;
    works.ampCalls.WaitSemaforoTuneval = WaitSemaforoTuneval;
    works.ampCalls.StopSemaforoTuneval = StopSemaforoTuneval;
    // Each status reply takes the next step of a running tuning search.
    works.ampCalls.TuneTask = TuneTask;

    // The soft-key labels that the link, the tuning search and the selection pass change.
    works.ampCalls.SetAttenuatorLabel = SetAttenuatorLabel;
    works.tunerCalls.SetMainKeyLabel = SetMainKeyLabel;
    works.bandCalls.SetMainKeyLabel = SetMainKeyLabel;
    works.bandCalls.LabelByPassVesk = LabelByPassVesk;
    works.bandCalls.SetAttenuatorLabel = SetAttenuatorLabel;

    // The remote link's frame senders for the transceiver link, the refresh and the CAT bridge.
    works.linkCalls.sendWebSockSerParFrame = sendWebSockSerParFrame;
    works.linkCalls.sendWebSockSerSpectrFrame = sendWebSockSerSpectrFrame;
    works.linkCalls.sendWebSockStatusFrame = sendWebSockStatusFrame;
    works.linkCalls.sendWebSockCatFrame = sendWebSockCatFrame;
    // The remote-settings dialog's equipment check.
    works.panelCalls.Find_Remote_Settings = Find_Remote_Settings;
}
