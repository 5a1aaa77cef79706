#pragma once

#include <cstdint>

#include "platform/UsbStream.h"

struct Works;
class Spectrum;

// The receiver's other two models, refused by the stream. Like the ZIB's own numbers in
// LinkState, these stand in until the maker's are known.
constexpr uint16_t kQvrT2Product = 0x0002, kQvrT1Product = 0x0003;

namespace zib_usb {
constexpr uint8_t kVendorIn = 0xC0;  // device to host, vendor, device
constexpr uint8_t kEndpoint = 0x86;
constexpr int kInterface = 0;
constexpr int kTransfers = 4;
constexpr int kTransferBytes = 32768;
constexpr int kSamples = kTransferBytes / 4;  // 8,192 values: 4,096 I/Q pairs
constexpr unsigned kTransferTimeoutMs = 2000;
constexpr int kErrorLimit = 11;  // consecutive failed transfers that end the stream
// The event wait: a cleared EnableFFT ends the stream within this, even when nothing comes.
constexpr int kEventWaitMs = 200;
}  // namespace zib_usb

// Thread entry: the receiver's USB stream while EnableFFT is '1'.
void ZIBRead(Works& works);
// The error end: fault 5, EnableFFT '0', remoteFault, and the device closed if it is open.
void ExitZibread(Works& works);
// The completion handler of the four bulk transfers.
void cb_in(UsbTransfer& transfer);
// One spectrum of the value block x (count values, interleaved I, Q), sent to a logged-in peer.
void fftCalc(const float* x, int count, Works& works);

// What the stream keeps between transfers, for the panel and the tests to read.
struct ZibReadStatus {
    float globalOffset, lpOffset, attOffset, recalc;
    int divide, err_counter;
};
ZibReadStatus ZibReadNow();
// The process's spectrum tables (they outlive every run of the stream).
const Spectrum& ZibSpectrum();
