/*
 * Applies everything that depends on the frequency: band filter, protection thresholds, antenna,
 * tuner, amplifier switch and attenuator. SelectionPass runs these steps, which store the new
 * choice in the shared record and queue commands for the amplifier link. A pass is due when the
 * frequency differs from lastFreq or when a table load has set bandRow to -1. Tables are read
 * under their own mutexes, and the results are applied after the lock is released.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bands/Bands.h"
#include "bands/Selection.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "tuner/TuneMemory.h"

int SearchConfigRow(Works& works, int32_t freq) {
    std::lock_guard lock(works.confMut);
    const int rows = std::min<int>(works.confRows, static_cast<int>(works.confTab.size()));
    // A row ends where the next begins, so the last row only closes the one before it. With rows
    // at 1800000, 3500000 and 7000000, 4000000 gives row 1 and 7000000 gives -1.
    for (int i = 0; i + 1 < rows; ++i) {
        // The 64-bit comparison keeps a negative frequency negative; against the unsigned freqLow
        // it would turn into a huge number.
        if (int64_t{works.confTab[i].freqLow} <= freq &&
            freq < int64_t{works.confTab[i + 1].freqLow}) {
            return i;
        }
    }
    return -1;
}

int32_t ThresholdCounts(double value) {
    // A row with a zero reading or coefficient gives no number or an infinite one: the
    // converter's full scale, as for any value past it.
    if (std::isnan(value) || value >= 4096.0) return 4095;
    if (value < 0) return 0;
    // The fraction is dropped, so 2915.3 becomes 2915. NaN and large values must be gone by now,
    // as converting them to an integer is undefined.
    return static_cast<int32_t>(value);
}

void SetFilterFromfreq(Works& works) {
    const int64_t freq = works.freq;
    for (int k = 0; k < kFilterRows; ++k) {
        const FilterRow& row = works.tabFiltri[k];
        if (row.enabled != 1 || freq < row.freqLow || freq > row.freqHigh) continue;
        const uint8_t code = static_cast<uint8_t>(1u << k);
        // The filter is already selected, so no command is repeated. Row 2 has code 4, and a
        // frequency outside every enabled row keeps the present filter.
        if (code == works.filterCode) return;
        works.filterCode = code;
        IncPNTIn_CMDLinear(kCmdFilter, works);
        ErrPrintf(*works.sys.log, ">>>>>>>>>>>>>>> SET FILTER: %i!!\n", k + 1);
        return;
    }
}

// Returns true only when it has set new thresholds; the caller then has to send them to the
// amplifier.
bool PutThresholdsInForce(Works& works, int32_t freq) {
    if (works.confRows == 0 || freq == 0) {
        const int32_t row = works.confRow;
        if (row >= 0 || row == kConfRowDefaults) return false;
        works.tsPwin = 4095;
        works.tsCorrente = 3700;
        works.tsFwd = 4095;
        works.tsRefl = 1500;
        // With a table loaded but no frequency yet, marking row 0 would make the later search take
        // that row as already in force and skip its thresholds.
        works.confRow = works.confRows == 0 ? 0 : kConfRowDefaults;
        return true;
    }
    const int i = SearchConfigRow(works, freq);
    // A frequency outside the table keeps the thresholds of the last row in force.
    if (i < 0 || i == works.confRow) return false;
    ConfigRow r;
    {
        std::lock_guard lock(works.confMut);
        if (i >= static_cast<int>(works.confTab.size())) return false;  // reloaded meanwhile
        r = works.confTab[i];
    }
    // Finds the counts at which counts squared times the coefficient reaches the maximum: a
    // maximum of 1000 with a coefficient of 0.0001 gives 3162. Current is linear, so 10 A gives
    // 2915.
    works.tsPwin = ThresholdCounts(std::sqrt(double{r.maxPwin} / double{r.kPwin}));
    works.tsCorrente = ThresholdCounts(double{r.maxCorrente * 4096.0f} / 14.05);
    works.tsFwd = ThresholdCounts(std::sqrt(double{r.maxFwd} / double{r.kFwd}));
    works.tsRefl = ThresholdCounts(std::sqrt(double{r.maxRefl} / double{r.kRefl}));
    works.confRow = i;
    return true;
}

void SearchCambioSoglie_TS(Works& works) {
    const int32_t freq = works.freq;
    if (works.confRows != 0 && freq != 0) {
        ErrPrintf(*works.sys.log, "Soglia TS (freq %ld):\n", static_cast<long>(freq));
    }
    if (PutThresholdsInForce(works, freq)) IncPNTIn_CMDLinear(kCmdThresholds, works);
}

void GestioneLoadTuneVal(Works& works, int clear) {
    // Queues nothing while tuneState is not 0, so a tune under way is not disturbed by a recall or
    // bypass.
    if (works.tuneState != 0) return;
    int32_t lower = 0, upper = 0;
    int first = 0, end = 0;
    const int index = AtuIdxSearch(works.freq, lower, upper, first, end);
    if (EsisteTuneValInTabRam(works, index, first, end, works.antenna) == 0) {
        IncPNTIn_CMDLinear(kCmdTuneRecall, works);
    } else {
        IncPNTIn_CMDLinear(clear == 1 ? kCmdTuneClear : kCmdTuneBypass, works);
    }
}

void GestioneAntennaAutomatica(Works& works) {
    // The row is copied and bandRow set under the table's lock: a bank load on another
    // thread lands either before (this pass applies it) or after (it leaves bandRow -1, so
    // the next pass applies it).
    const int32_t freq = works.freq;
    AntennaRow row;
    int i = -1;
    {
        std::lock_guard lock(works.tabAntennaMut);
        // 100 is neither a row nor -1: when no band matches, the pass does not stay due and waits
        // for a new frequency or table.
        works.bandRow = 100;
        for (int k = 0; k < works.tabAntennaCount && k < kBandRows; ++k) {
            const AntennaRow& r = works.tabAntenna[k];
            if (r.freqLow <= freq && freq <= r.freqHigh) {
                row = r;
                i = k;
                works.bandRow = k;
                break;
            }
        }
    }
    if (i < 0) return;

    // Antenna numbers other than 1..3 leave the antenna as it is, like 0.
    const BandCallOuts& panel = works.bandCalls;
    // row.ant counts from 1 and antenna from 0. The antenna is changed before the tuner step,
    // because GestioneLoadTuneVal looks up the tune memory of the present antenna.
    if (row.ant >= 1 && row.ant <= 3 && row.ant != works.antenna + 1) {
        works.antenna = row.ant - 1;
        if (panel.SetMainKeyLabel != nullptr) {
            char label[16];
            std::snprintf(label, sizeof label, "Auto %d", row.ant);
            panel.SetMainKeyLabel(works, 3, label);
        }
        IncPNTIn_CMDLinear(kCmdAntenna, works);
    }

    if (row.atuBypass == 1) {
        IncPNTIn_CMDLinear(kCmdTuneBypass, works);
        ErrPrintf(*works.sys.log, "TABLE CONFIG : BYPASS %i (%i)\n", row.atuBypass, i);
    } else {
        GestioneLoadTuneVal(works, 1);
    }

    if (row.ampEnable != 0) {
        if (works.byPassAmpl == 1) {
            if (panel.LabelByPassVesk != nullptr) panel.LabelByPassVesk(works, "Off");
            IncPNTIn_CMDLinear(kCmdOperate, works);
        }
        if (row.att <= 3) {  // the amplifier knows steps 0..3 only
            // Set even when the step is unchanged, since the key may stand on standby, a position
            // above 3.
            works.attSel = row.att;
            if (works.Attenuator != row.att) {
                works.Attenuator = row.att;
                IncPNTIn_CMDLinear(kCmdAttenuator, works);
            }
        }
    } else if (works.byPassAmpl == 0) {
        IncPNTIn_CMDLinear(kCmdStandby, works);
        if (panel.LabelByPassVesk != nullptr) panel.LabelByPassVesk(works, "On");
    }
    if (panel.SetAttenuatorLabel != nullptr) panel.SetAttenuatorLabel(works);
}

bool SelectionPassDue(Works& works) {
    return works.freq != works.lastFreq || works.bandRow == -1;
}

void SelectionPass(Works& works) {
    const int32_t freq = works.freq;
    if (works.ModeWorkIdx != 0) IncPNTIn_CMDLinear(kCmdFrequency, works);
    SetFilterFromfreq(works);
    SearchCambioSoglie_TS(works);
    GestioneAntennaAutomatica(works);
    // Stores the frequency read at the start, so a change during the pass still differs from
    // lastFreq and makes another pass due.
    works.lastFreq = freq;
}
