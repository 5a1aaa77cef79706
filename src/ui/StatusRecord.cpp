/*
 * Turns the station's current values into one line of text with fixed positions. Most values are
 * printed into a scratch buffer and then cut or padded to their field, while states that need one
 * character are written straight to their place. The band name comes from a copy of the antenna
 * table, searched with the current frequency.
 */
#include "ui/StatusRecord.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "amp/Temperature.h"
#include "bands/Bands.h"
#include "core/Works.h"

namespace {

// Current of the amplifier: raw counts of the 12-bit converter over its 14.05 A full scale.
constexpr float kCurrentFullScaleA = 14.05f;
constexpr float kCurrentCounts = 4096;

// Writes one field of exactly width characters at pos.
__attribute__((format(printf, 4, 5))) void field(char* record, int pos, int width,
                                                 const char* format, ...) {
    char text[32];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Cuts on the right and pads with spaces, without a NUL: 1234.567 printed as "1234.57" in a
    // field of 6 becomes "1234.5".
    const int n = std::min(width, static_cast<int>(std::strlen(text)));
    std::memcpy(record + pos, text, static_cast<size_t>(n));
    std::memset(record + pos + n, ' ', static_cast<size_t>(width - n));
}

char modeWorkChar(int mode) {
    return mode == 1 ? '1' : mode == 2 ? '2' : '0';
}

char tunerChar(Works& works) {
    // The no-tuner bit is tested first, so it wins over the bypass state.
    if (works.TUNEenabled.load() & kTuneEnabledNoTuner) return 'N';
    return works.byPassATU.load() == 1 ? 'B' : 'T';
}

// '0' with no fault listed, else the raw byte of the last listed code + 1 (1..25).
char lastFaultChar(Works& works) {
    const FaultListCopy faults = CopyFaultList(works);
    if (faults.count <= 0) return '0';
    return static_cast<char>(faults.codes[faults.count - 1] + 1);
}

}  // namespace

void CreaBufferDiStato(Works& works, char (&buffer)[kStatusRecordLength + 1]) {
    char* r = buffer;
    const BandTable table = CopyTabAntenna(works);
    // A negative row means that no band holds the frequency; the field then shows dashes.
    const int row = FindBandRow(table, works.freq.load());
    if (row >= 0) {
        field(r, 0, 4, "%-4.4s", table.rows[row].band);
    } else {
        field(r, 0, 4, "----");
    }
    r[4] = modeWorkChar(works.ModeWorkIdx.load());
    r[5] = static_cast<char>('0' + works.Attenuator.load());
    r[6] = static_cast<char>('0' + works.antenna.load());
    r[7] = works.byPassAmpl.load() == 1 ? '1' : '0';
    r[8] = tunerChar(works);
    r[9] = works.tuneState.load() != 0 ? '1' : '0';
    // Zeros fill the width: an SWR of 1.5 becomes "001.50".
    field(r, 10, 6, "%06.02f", static_cast<double>(works.swr.load()));
    field(r, 16, 6, "%06.2f", static_cast<double>(works.fwd.load()));
    field(r, 22, 6, "%06.02f", static_cast<double>(works.pwrIn.load()));
    // The record has room for one temperature, so the hotter sensor is reported.
    const float temperature = std::max(works.temp1.load(), works.temp2.load());
    field(r, 28, 4, "%04.01f", static_cast<double>(temperature));
    const float supply = CalvTensVadcAmp(works, works.boardData[3].load());
    // Padded with a space, unlike its neighbours: 9.5 becomes " 9.5".
    field(r, 32, 4, "%4.1f", static_cast<double>(supply));
    // 2048 counts are 2048 / 4096 * 14.05 = 7.025 A, written as "07.0".
    const float current = works.rawCurrent.load() / kCurrentCounts * kCurrentFullScaleA;
    field(r, 36, 4, "%04.01f", static_cast<double>(current));
    field(r, 40, 2, "%02d", works.NumBanco.load());
    r[42] = lastFaultChar(works);
    r[43] = '0';
    r[kStatusRecordLength] = '\0';
}
