/*
 * Packs the C and L steps and the network mode into one 32-bit word and unpacks them again. The
 * setters replace just their own bits, so changes of C, L and mode made at the same time do not
 * undo one another. SetC and SetI do not touch tuneC and tuneL; ReadTnePar copies those from the
 * word afterwards.
 */
#include "core/Works.h"
#include "tuner/TuneMemory.h"

namespace {

// Word bit of each value bit 0..9.
constexpr int kBitsC[10] = {15, 2, 4, 6, 14, 12, 10, 8, 20, 22};
constexpr int kBitsL[10] = {1, 3, 5, 7, 13, 11, 9, 19, 21, 17};

// Value 5 has bits 0 and 2 set; with kBitsC they go to word bits 15 and 4, giving 0x8010, which
// gather turns back into 5. Values 0..511 survive the round trip.
uint32_t spread(int value, const int (&bits)[10]) {
    uint32_t word = 0;
    for (int i = 0; i < 10; ++i) {
        if ((static_cast<unsigned>(value) >> i) & 1u) word |= 1u << bits[i];
    }
    return word;
}

int gather(uint32_t word, const int (&bits)[10]) {
    int value = 0;
    for (int i = 0; i < 9; ++i) {  // bit 9 is written but never read back
        if ((word >> bits[i]) & 1u) value |= 1 << i;
    }
    return value;
}

// One read-modify-write of the word, so a reader never sees it half changed.
void replaceBits(Works& works, uint32_t clear, uint32_t set) {
    uint32_t word = works.tuneVal.load();
    // A failed exchange reloads word, so the new value is built again from what another thread has
    // just stored.
    while (!works.tuneVal.compare_exchange_weak(word, (word & ~clear) | set)) {
    }
}

}  // namespace

void SetC(Works& works, int capacitor) {
    replaceBits(works, kTuneMaskC, spread(capacitor, kBitsC));
}

void SetI(Works& works, int inductor) {
    replaceBits(works, kTuneMaskL, spread(inductor, kBitsL));
}

void SetMode(Works& works, int mode) {
    // Kept as given: after mode 0 tuneMode is 0 while the word holds the bypass bit, and
    // ReadTnePar then makes it 3.
    works.tuneMode = static_cast<uint8_t>(mode);
    const char* debugText = nullptr;
    if (mode == 1 || mode == 2) {
        replaceBits(works, kTuneModeMask, mode == 1 ? kTuneModeCL : kTuneModeLC);
        works.byPassATU = 0;
        debugText = mode == 1 ? "CL" : "LC";
    } else if (mode == 0 || mode == 3) {
        replaceBits(works, kTuneModeMask, kTuneModeBypass);
        works.byPassATU = 1;
        debugText = "BP";
    }
    if (debugText != nullptr && works.EnableDebug != 0) works.ModeTuneDebug.set(debugText);
}

int DecodeCapacitaFromTuneval(uint32_t word) {
    return gather(word, kBitsC);
}

int DecodeInduttanzaFromTuneval(uint32_t word) {
    return gather(word, kBitsL);
}

int DecodeModoFromTuneval(Works& works, uint32_t word) {
    switch (word & kTuneModeMask) {
        case 0:
            return 0;
        case kTuneModeCL:
            return 1;
        case kTuneModeLC:
            return 2;
        case kTuneModeBypass:
            return 3;
        default:
            ErrPrintf(*works.sys.log, "DecodeModoFromTuneval -> tune: 0x%x \n",
                      word & kTuneModeMask);
            return 0;
    }
}

void ReadTnePar(Works& works) {
    const uint32_t word = works.tuneVal.load();
    works.tuneC = DecodeCapacitaFromTuneval(word);
    works.tuneL = DecodeInduttanzaFromTuneval(word);
    const int mode = DecodeModoFromTuneval(works, word);
    works.tuneMode = static_cast<uint8_t>(mode);
    // Comes after the store above, so that tuneMode ends as 3 and not 0.
    if (mode == 0) SetMode(works, 3);
}

bool WaitSemaforoTuneval(Works& works) {
    for (;;) {
        // Set back to 0 on each round: a failed exchange leaves the value it saw here, and a 1
        // would then match a lock that is still held.
        int32_t free = 0;
        if (works.semTuneval.compare_exchange_weak(free, 1)) return true;
        if (works.running == 0) return false;
        works.sys.clock->sleepUs(1);
    }
}

void StopSemaforoTuneval(Works& works) {
    // Frees the lock whoever holds it, so call it only after WaitSemaforoTuneval returned true.
    works.semTuneval.store(0);
}
