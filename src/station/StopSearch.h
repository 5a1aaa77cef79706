#pragma once

struct Works;

// The stop's end of a tuning search: a running search ends as the tune key ends it, and the
// links run on (bounded) until what that end queued has gone out on both wires, so that the
// unit never stops with the input-power trip raised and the transceiver keyed. Lets the links
// go in every case.
void EndSearchBeforeStop(Works& works);
