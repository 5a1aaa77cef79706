/*
 * Remembers tuner settings by antenna and frequency index and recalls them into the tuner word. A
 * recall takes the cell of the frequency's own index, or else the nearest stored one in the same
 * segment; a store takes the word in force, puts it in the table and then has the antenna's file
 * rewritten. The functions that touch the table take tabAtuMut themselves, so a caller must not
 * already hold it.
 */
#include <cstdlib>

#include "core/Works.h"
#include "tuner/TuneMemory.h"

namespace {

bool inTable(int index, int antenna) {
    return index >= 0 && index < kTuneCells && antenna >= 0 && antenna < kTuneAntennas;
}

}  // namespace

void SaveTuneValsuTabRam(const TuneCell& cell, int index, int antenna, Works& works) {
    if (!inTable(index, antenna)) return;
    std::lock_guard lock(works.tabAtuMut);
    works.tabAtu[antenna][index] = cell;
}

void LoadTuneValFromTabRam(TuneCell& cell, int index, int antenna, Works& works) {
    // Cleared first, so an index or antenna outside the table hands back valid 0 instead of the
    // caller's old contents.
    cell = TuneCell{};
    if (!inTable(index, antenna)) return;
    {
        std::lock_guard lock(works.tabAtuMut);
        cell = works.tabAtu[antenna][index];
    }
    if (cell.mode == 3) cell.mode = 1;
}

int SearchBestTune(Works& works, int index, int first, int end, int antenna) {
    if (antenna < 0 || antenna >= kTuneAntennas) return -1;
    if (first < 0) first = 0;
    if (end > kTuneCells) end = kTuneCells;
    int best = -1;
    // With index in first..end - 1 every stored cell of the range is nearer than this, so the
    // first one found is taken. For index 100 with cells 98 and 102 stored, 98 stays, as 102 is
    // not strictly nearer.
    int bestDistance = end - first;
    std::lock_guard lock(works.tabAtuMut);
    for (int i = first; i < end; ++i) {
        if (works.tabAtu[antenna][i].valid == 0) continue;
        const int distance = std::abs(i - index);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

int EsisteTuneValInTabRam(Works& works, int index, int first, int end, int antenna) {
    TuneCell cell;
    LoadTuneValFromTabRam(cell, index, antenna, works);
    if (cell.valid != 0) return 0;
    return SearchBestTune(works, index, first, end, antenna) >= 0 ? 0 : 1;
}

void LoadTuneFromMEM(Works& works, int antenna) {
    const int32_t freq = works.freq.load();
    int32_t lower = 0, upper = 0;
    int first = 0, end = 0;
    int index = AtuIdxSearch(freq, lower, upper, first, end);

    TuneCell cell;
    LoadTuneValFromTabRam(cell, index, antenna, works);
    if (cell.valid == 0) {
        index = SearchBestTune(works, index, first, end, antenna);
        if (index >= 0) LoadTuneValFromTabRam(cell, index, antenna, works);
    }

    // Refreshed even when nothing is remembered, and before the comparison below, which must be
    // with the word in force.
    const uint32_t word = works.tuneVal.load();
    works.tuneC = DecodeCapacitaFromTuneval(word);
    works.tuneL = DecodeInduttanzaFromTuneval(word);
    works.tuneMode = static_cast<uint8_t>(DecodeModoFromTuneval(works, word));
    if (cell.valid == 0) return;
    // A cell stored as mode 3 was loaded as mode 1, so over a bypassed word it differs here and
    // the network is switched in.
    if (cell.c == works.tuneC && cell.l == works.tuneL && cell.mode == works.tuneMode) return;

    SetC(works, cell.c);
    SetI(works, cell.l);
    SetMode(works, cell.mode);
    ReadTnePar(works);
    ErrPrintf(*works.sys.log,
              ">>>>>>>>>>>>>>> MEMTUNE: load a Tune for %ld idx:%d -> C %d I %d!!\n",
              static_cast<long>(freq), index, works.tuneC.load(), works.tuneL.load());
}

void InsertTuneToMem(Works& works, int bank, int antenna) {
    const int32_t freq = works.freq.load();
    const int index = AtuIdxSearch(freq);
    Log& log = *works.sys.log;
    ErrPrintf(log, "--------------> Save Tune To File idx %d (idx:%d)\n", freq, index);

    const uint32_t word = works.tuneVal.load();
    TuneCell cell;
    cell.valid = 1;
    cell.mode = static_cast<uint8_t>(DecodeModoFromTuneval(works, word));
    cell.l = static_cast<uint16_t>(DecodeInduttanzaFromTuneval(word));
    cell.c = static_cast<uint16_t>(DecodeCapacitaFromTuneval(word));
    ErrPrintf(log, "-------------- Save TuneVal C:%i, L:%i, M:%c\n", cell.c, cell.l,
              static_cast<char>('0' + cell.mode));

    // The table goes first, because SaveTabAtu writes the file from a copy of it.
    SaveTuneValsuTabRam(cell, index, antenna, works);
    SaveTabAtu(works, bank, antenna);
}
