// The search's handshake with the transceiver link, once per refresh pass.
#include "core/AtomicBits.h"
#include "core/CommandQueue.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "tuner/AutoTune.h"

namespace {

void clearFlags(Works& works, uint8_t bits) {
    works.tuneFlags.fetch_and(static_cast<uint8_t>(~bits));
}

void resetCounters(Works& works) {
    works.tuneTrxCount = 0;
    works.tuneTrxMark = 0;
}

// Settling after a search: the flags return to rest some ten passes after the first. The mark
// is taken before the count is looked at: a count left high by the carrier wait must not end
// the settling at once, while the transceiver still transmits, or rule A starts a search of
// its own that then waits for a carrier with the input-power trip off.
bool settled(Works& works) {
    if (works.tuneTrxMark == 0) works.tuneTrxMark = works.tuneTrxCount + 1;
    if (works.tuneTrxMark + 10 < works.tuneTrxCount) return true;
    ++works.tuneTrxCount;
    return false;
}

// The tuning carrier, asked and not yet transmitted, is given up after 31 passes: the search
// ends unsaved with fault 14 and its end sends the transceiver back to receive.
void carrierWait(Works& works) {
    if (works.tuneTrxCount > 30) {
        EscAutoTune(works, 0);
        AddErrore(works, kFaultTuneAborted);
        clearFlags(works, kTuneFlagKeyed | kTuneFlagCarrier | kTuneFlagCarrierAsked);
    } else {
        ++works.tuneTrxCount;
    }
}

}  // namespace

void GestTuneTrx(Works& works) {
    if (works.ModeWorkIdx != 1) return;
    const uint8_t flags = works.tuneFlags;
    if ((flags & kTuneFlagEnabled) == 0) return;
    const bool transmits = works.trxTx == 1;
    const bool keyed = (flags & kTuneFlagKeyed) != 0;
    const bool asked = (flags & kTuneFlagCarrierAsked) != 0;
    const uint8_t clearedWhenSettled = kTuneFlagAuto | kTuneFlagSettle | kTuneFlagKeyed;

    if (transmits && (flags & (kTuneFlagAuto | kTuneFlagKeyed)) == 0) {  // A
        if (works.txTestFlags == 0 && works.txTestHold == 0) {
            // A bypassed tuner starts nothing, and then nothing must wait for its end.
            if (StartAutotune(works)) {
                works.tuneFlags.fetch_or(kTuneFlagAuto);
                resetCounters(works);
            }
        } else if (works.txTestHold > 0) {
            --works.txTestHold;
        }
    } else if (transmits && (flags & kTuneFlagSettle)) {  // B
        if (settled(works)) clearFlags(works, clearedWhenSettled);
    } else if (!transmits && (flags & kTuneFlagSettle)) {  // C
        if (settled(works)) {
            clearFlags(works, clearedWhenSettled);
            resetCounters(works);
        }
    } else if (keyed && !transmits && !asked) {  // D1
        if ((flags & kTuneFlagCarrier) != 0) {
            // Asked and still not sent: the transceiver link is silent or stopped, and sends
            // only after a frame. The request gets the passes of an unanswered one.
            carrierWait(works);
        } else if (works.tuneState != 0 && CmdQueueEmpty(works) &&
                   // Asked only while still unasked: the link may have sent the request since
                   // the flags were read. A search ended meanwhile needs no carrier.
                   ChangeBitsIf<uint8_t>(works.tuneFlags, kTuneFlagKeyed,
                                         kTuneFlagCarrierAsked | kTuneFlagCarrier, 0,
                                         kTuneFlagCarrier)) {
            resetCounters(works);
        }
    } else if (keyed && !transmits && asked) {  // D2
        carrierWait(works);
    } else if (keyed && transmits && !asked) {  // D3
        resetCounters(works);
    }
}
