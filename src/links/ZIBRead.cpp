/*
 * Streams samples from a USB receiver and turns some of them into spectra for the remote peer.
 * ZIBRead opens the device, reads its calibration, submits a set of transfers and then only runs
 * the event handling. The work happens in cb_in, which has the samples scaled and counted by
 * countDown, reaches fftCalc when the countdown ends, and submits the transfer again. The steps
 * share the state in zib, which is reset at each start. A failure that ends the stream goes
 * through ExitZibread, which raises the fault, clears EnableFFT and sets the stop flag.
 */
#include "links/ZIBRead.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/SetupRecord.h"
#include "core/Works.h"
#include "faults/Faults.h"
#include "links/Spectrum.h"
#include "links/TrxParams.h"

namespace {

using namespace zib_usb;
namespace p = setup_pos;

// A vendor request that gets no answer would hold the thread past every stop: each waits at
// most this long.
constexpr unsigned kRequestTimeoutMs = 2000;
// Cancelled transfers come back through the event handling; the end waits this many slices.
constexpr int kCancelSlices = 20, kCancelSliceMs = 100;

// What one transfer needs between submissions. The USB library holds pointers to the buffer and to
// this context while the transfer is out, so contexts live in the static module rather than on the
// thread's stack.
struct TransferContext {
    int number = 0;
    UsbTransfer* transfer = nullptr;
    float values[kSamples] = {};
    std::atomic<int32_t>* Divide = nullptr;
    Works* works = nullptr;
    int count = kSamples;
    const std::atomic<int>* stop = nullptr;
    // True from a successful submit until the completion arrives. releaseDevice relies on it to
    // know what to cancel, wait for and free.
    bool inFlight = false;
    alignas(int32_t) uint8_t buffer[kTransferBytes] = {};
};

// The stream's module state. One stream runs at a time (its starter never starts a twin).
struct ZibModule {
    // Points at the session owned by ZIBRead's stack frame, and is null while no stream runs.
    UsbSession* dev_handle = nullptr;
    // 1 from a successful open until releaseDevice, which keeps the device from being released
    // twice.
    std::atomic<int> status_usb_open{0};
    std::atomic<float> globalOffset{0}, lpOffset{0}, attOffset{0}, recalc{0};
    // Transfers left until the next spectrum, shared by all contexts.
    std::atomic<int> divide{1};
    // Failed completions in a row over all transfers; one good completion sets it back to 0.
    std::atomic<int> err_counter{0};
    std::atomic<int> stop{0};
    bool inEvents = false;  // completions are running: the device is closed after them
    TransferContext contexts[kTransfers];
};

ZibModule zib;
Spectrum spectrum;  // the tables live as long as the process

// The stream ends with the process too: the shutdown joins it while EnableFFT is still '1'.
bool streamWanted(Works& works) {
    return works.running != 0 && works.setup->is(p::EnableFFT, '1') &&
           zib.err_counter < kErrorLimit;
}

int vendorIn(uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length) {
    return zib.dev_handle->controlTransfer(kVendorIn, request, value, index, data, length,
                                           kRequestTimeoutMs);
}

bool anyInFlight() {
    for (const TransferContext& context : zib.contexts)
        if (context.inFlight) return true;
    return false;
}

// The transfers are cancelled and collected, then freed, and the interface released, before
// the device closes: the library must not complete a transfer into a closed device.
void releaseDevice() {
    UsbSession& usb = *zib.dev_handle;
    // Set before the cancelling, so that the completions collected below return without submitting
    // their transfers again.
    zib.stop = 1;
    for (TransferContext& context : zib.contexts)
        if (context.inFlight) usb.cancelTransfer(*context.transfer);
    // handleEvents delivers the cancelled transfers to cb_in, which clears inFlight. The wait ends
    // as soon as none is out, or after 20 slices of 100 ms, about 2 seconds.
    for (int slice = 0; slice < kCancelSlices && anyInFlight(); ++slice)
        usb.handleEvents(kCancelSliceMs);
    for (TransferContext& context : zib.contexts) {
        // One the library still holds is left to it rather than freed under it.
        if (context.transfer != nullptr && !context.inFlight) usb.freeTransfer(context.transfer);
        context.transfer = nullptr;
    }
    usb.releaseInterface(kInterface);
    usb.close();
    zib.status_usb_open = 0;
}

// Level factor of the receiver's calibration, with the LP offset while the transceiver
// reports its LP filter.
float levelFactor(Works& works) {
    int lp = 0;
    if (works.trxParams != nullptr && works.serMut != nullptr) {
        // The record is written under its lock; a copy of one field under it costs nothing.
        std::lock_guard lock(*works.serMut);
        lp = works.trxParams->lp;
    }
    // Only a positive lp means the filter is on; a negative one is the remembered level of a
    // filter that is off. With a global offset of 1.4 and lp off this gives 20 dB, a factor of 10.
    const double db = (21.4 - zib.globalOffset) + (lp >= 1 ? zib.lpOffset.load() : 0.0f);
    return static_cast<float>(std::pow(10.0, db / 20));
}

void countDown(TransferContext& context, const uint8_t* samples, int received) {
    Works& works = *context.works;
    const float recalc = levelFactor(works);
    zib.recalc = recalc;
    // Dividing by 2 * 1024^3 = 2^31 brings the 32-bit range to -1 ... 1 before the level factor
    // applies: the sample -2147483648 becomes -recalc.
    const float scale = recalc / 2 / 1024 / 1024 / 1024;
    // received counts samples, not bytes; the smaller count keeps the loop inside values.
    const int n = std::min(received, context.count);
    for (int i = 0; i < n; ++i) {
        int32_t sample;  // signed 32-bit little-endian, as the host's
        std::memcpy(&sample, samples + 4 * i, sizeof sample);
        context.values[i] = static_cast<float>(sample) * scale;
    }
    // A Divide of 0 or less, once reloaded, holds the countdown at 0 or below: no spectra. The
    // remote side may set a valid Divide at any time, and the countdown starts again from it
    // with this transfer, instead of staying stopped until the stream restarts.
    int left = zib.divide;
    if (left <= 0) {
        const int wanted = context.Divide->load();
        if (wanted < 1) return;
        left = wanted;
    }
    // With Divide at 3 the countdown goes 2, 1, 0, so every third transfer gives a spectrum. The
    // reload happens without a connected peer too; only the transform is left out then.
    zib.divide = left - 1;
    if (zib.divide != 0) return;
    zib.divide = context.Divide->load();
    if (works.wsConnected == 1) fftCalc(context.values, context.count, works);
}

// Each line must hold exactly one %d, which cb_in fills with the transfer's number.
const char* statusLine(UsbTransferStatus status) {
    switch (status) {
        case UsbTransferStatus::kTimedOut:
            return "CB result: Timedout %d\n";
        case UsbTransferStatus::kCancelled:
            return "CB result: Cancelled %d\n";
        case UsbTransferStatus::kStall:
            return "CB result: Stalled %d\n";
        case UsbTransferStatus::kNoDevice:
            return "CB result: Nodevice %d\n";
        case UsbTransferStatus::kOverflow:
            return "CB result: Overflowed %d\n";
        case UsbTransferStatus::kError:
        case UsbTransferStatus::kCompleted:
            break;
    }
    return "CB result: Error %d\n";
}

// One step of the start that ends the thread when it fails.
bool fail(Works& works, int level, const char* line) {
    LogPrintf(*works.sys.log, level, "%s", line);
    ExitZibread(works);
    return false;
}

// Settles on the first device with the configured vendor: whatever fails after that match ends the
// search, and later devices are not tried.
bool findReceiver(Works& works, UsbSession& usb) {
    Log& log = *works.sys.log;
    const int count = usb.getDeviceList();
    if (count < 0) return fail(works, kLogError, "Get Device Error\n");
    for (int i = 0; i < count; ++i) {
        uint16_t vendor = 0, product = 0;
        const int result = usb.getDeviceDescriptor(i, vendor, product);
        if (result < 0) {
            LogPrintf(log, kLogError, "Get Device Descriptor %d %d\n", i, result);
            ExitZibread(works);
            return false;
        }
        LogPrintf(log, kLogInfo, "%d vid %04x pid %04x %d\n", i, vendor, product, result);
        if (vendor != works.zibUsbVendor) continue;

        if (usb.open(i) != 0) return fail(works, kLogError, "Cannot open QVR Device\n");
        LogPrintf(log, kLogInfo, "QVR Device Opened\n");
        // Set straight after the open, so that from here on a failing step's ExitZibread also
        // releases the device.
        zib.status_usb_open = 1;
        if (usb.kernelDriverActive(kInterface) == 1) {
            LogPrintf(log, kLogInfo, "Kernel Driver Active\n");
            // Has to come before the claim, which the library refuses while a kernel driver holds
            // the interface.
            if (usb.detachKernelDriver(kInterface) == 0)
                LogPrintf(log, kLogInfo, "Kernel Driver Detached\n");
        }
        if (usb.claimInterface(kInterface) < 0)
            return fail(works, kLogError, "Cannot claim Interface\n");
        LogPrintf(log, kLogInfo, "Interface claimed\n");

        uint8_t version[2] = {};
        if (vendorIn(0xFF, 0, 0, version, 2) != 0)
            LogPrintf(log, kLogInfo, "USB Driver Version: %d.%d\n", version[0], version[1]);
        else
            LogPrintf(log, kLogInfo, "USB Driver Version read failed\n");
        if (vendorIn(0xA2, 0x404C, 0x151, version, 2) == 2)
            LogPrintf(log, kLogInfo, "HW Version: %d.%d\n", version[0], version[1]);
        else
            LogPrintf(log, kLogInfo, "HW Version read failed\n");
        // One byte more than is read: the zero left at the end terminates the text for the log.
        char serial[33] = {};
        const int serialBytes =
            vendorIn(0xA2, 0x4000, 0x151, reinterpret_cast<uint8_t*>(serial), 32);
        // Unlike the two versions above, the serial number is required: an answer of another
        // length ends the stream.
        if (serialBytes != 32) {
            LogPrintf(log, kLogError, "Serial read failed (%d)\n", serialBytes);
            ExitZibread(works);
            return false;
        }
        if (product == works.zibUsbProduct) {
            LogPrintf(log, kLogInfo, "QVR ZIB ");
        } else if (product == kQvrT2Product) {
            return fail(works, kLogError, "QVR T2 ");
        } else if (product == kQvrT1Product) {
            return fail(works, kLogError, "QVR T1 ");
        }
        LogPrintf(log, kLogInfo, "Serial: %-s\n", serial);
        LogPrintf(log, kLogInfo, "Device caught\n");
        usb.freeDeviceList();
        LogPrintf(log, kLogInfo, "libusb devices list freed\n");
        return true;
    }
    return fail(works, kLogError, "Cannot find QVR Device\n");
}

// The four bytes land directly in a float, so they are taken in the host's byte order. offset
// changes only after a full answer. The failed text gets an int, the done text a double.
bool readOffset(Works& works, uint16_t value, std::atomic<float>& offset, const char* failed,
                const char* done) {
    float read = 0;
    const int n = vendorIn(0xA2, value, 0x151, reinterpret_cast<uint8_t*>(&read), 4);
    if (n != 4) {
        LogPrintf(*works.sys.log, kLogError, failed, n);
        ExitZibread(works);
        return false;
    }
    offset = read;
    LogPrintf(*works.sys.log, kLogInfo, done, static_cast<double>(read));
    return true;
}

// Stops, initialises and then enables the stream, in this order and before any transfer is
// submitted. A step that fails is logged and does not end the start.
void startFifo(Works& works) {
    Log& log = *works.sys.log;
    uint8_t answer = 0;
    int n = vendorIn(0xE1, 0, 0xE900, &answer, 1);
    if (n == 1)
        LogPrintf(log, kLogInfo, "Stop FIFO\n");
    else
        LogPrintf(log, kLogInfo, "Stop FIFO failed (%d)\n", n);
    n = vendorIn(0xE1, 0, 0xE800, &answer, 1);
    if (n == 1)
        LogPrintf(log, kLogInfo, "Init FIFO\n");
    else
        LogPrintf(log, kLogInfo, "Init FIFO failed (%d)\n", n);
    // Cleared so that an 0xE9 found afterwards can only come from this request, not from an
    // earlier answer.
    answer = 0;
    n = vendorIn(0xE1, 1, 0xE900, &answer, 1);
    if (n != 1 || answer != 0xE9)
        LogPrintf(log, kLogInfo, "Enable SYN failed (%d %02X)\n", n, answer);
    LogPrintf(log, kLogInfo, "SYN Enabled\n");
}

bool startTransfers(Works& works, UsbSession& usb) {
    Log& log = *works.sys.log;
    // All transfers are allocated before the first is submitted, so a failed allocation leaves
    // nothing in flight to cancel.
    for (TransferContext& context : zib.contexts) {
        context.transfer = usb.allocTransfer();
        if (context.transfer == nullptr)
            return fail(works, kLogError, "libusb_alloc_transfer failed\n");
    }
    LogPrintf(log, kLogInfo, "libusb_alloc_transfer succedeed\n");
    for (int i = 0; i < kTransfers; ++i) {
        TransferContext& context = zib.contexts[i];
        UsbTransfer& transfer = *context.transfer;
        transfer.endpoint = kEndpoint;
        transfer.buffer = context.buffer;
        transfer.length = kTransferBytes;
        transfer.callback = cb_in;
        transfer.user_data = &context;
        transfer.timeoutMs = kTransferTimeoutMs;
        const int result = usb.submitTransfer(transfer);
        // Transfers submitted earlier in the loop may already be out; ExitZibread cancels and
        // collects them through releaseDevice.
        if (result != 0) {
            if (i == kTransfers - 1)
                LogPrintf(log, kLogError, "libusb_submit_transfer failed (%d), %s:%d\n", result,
                          "ZIBRead", __LINE__);
            else
                LogPrintf(log, kLogError, "libusb_submit_transfer failed (%d)\n", result);
            ExitZibread(works);
            return false;
        }
        // Setting it after the submit loses nothing: completions are delivered by handleEvents,
        // which this thread calls later.
        context.inFlight = true;
    }
    LogPrintf(log, kLogInfo, "libusb_submit_transfer succedeed\n");
    LogPrintf(log, kLogInfo, "SYN transfer starting\n");
    return true;
}

// The module is static and keeps its values from one stream to the next. divide starts at 1, so
// the first transfer counted already gives a spectrum.
void resetModule(Works& works) {
    zib.status_usb_open = 0;
    zib.err_counter = 0;
    zib.divide = 1;
    zib.stop = 0;
    zib.inEvents = false;
    for (int i = 0; i < kTransfers; ++i) {
        TransferContext& context = zib.contexts[i];
        context.number = i;
        context.transfer = nullptr;
        context.Divide = &works.Divide;
        context.works = &works;
        context.count = kSamples;
        context.stop = &zib.stop;
        context.inFlight = false;
    }
}

}  // namespace

// Called by failing start steps, from inside completions and by ZIBRead after its loop, so it can
// run twice for one stream. The second call finds status_usb_open at 0 if the device has been
// released.
void ExitZibread(Works& works) {
    AddErrore(works, kFaultRemoteUsb);
    works.setup->set(p::EnableFFT, '0');
    works.remoteFault = 1;
    // From inside a completion the device is closed once the event handling has returned.
    if (zib.status_usb_open == 1 && zib.dev_handle != nullptr && !zib.inEvents) releaseDevice();
    // When the release had to be put off, this flag ends ZIBRead's loop and keeps cb_in from
    // submitting again.
    zib.stop = 1;
}

// Runs inside handleEvents on the stream's thread, once for each transfer that comes back, whether
// completed, failed or cancelled.
void cb_in(UsbTransfer& transfer) {
    auto& context = *static_cast<TransferContext*>(transfer.user_data);
    Works& works = *context.works;
    Log& log = *works.sys.log;
    // Cleared before anything else, so that each early return below leaves the transfer counted as
    // collected.
    context.inFlight = false;
    if (transfer.status == UsbTransferStatus::kCompleted) {
        zib.err_counter = 0;
        // The length is in bytes, four to a sample. With SpectrumSource at '0' the samples are
        // dropped, but the transfer still goes round.
        if (*context.stop == 0 && !works.setup->is(p::SpectrumSource, '0'))
            countDown(context, transfer.buffer, transfer.actual_length / 4);
    } else {
        LogPrintf(log, kLogInfo, statusLine(transfer.status), context.number);
        // A transfer retired by the end of the stream is not a failure of the receiver.
        if (*context.stop != 0) return;
        zib.err_counter += 1;
    }
    // Tested again because fftCalc, reached through countDown, may have ended the stream when its
    // arrays could not be allocated.
    if (*context.stop != 0) return;
    if (zib.err_counter < kErrorLimit) {
        const int result = zib.dev_handle->submitTransfer(transfer);
        if (result != 0) {
            LogPrintf(log, kLogError, "libusb_submit_transfer failed (%d)  %s:%d\n", result,
                      "ZIBRead", __LINE__);
            ExitZibread(works);
            return;
        }
        context.inFlight = true;
    } else {
        // The transfer is not submitted again; streamWanted sees the same limit and ends the loop.
        LogPrintf(log, kLogError, "libusb_err_counter (%d), %s:%d\n", zib.err_counter.load(),
                  "ZIBRead", __LINE__);
    }
}

void fftCalc(const float* x, int count, Works& works) {
    if (!spectrum.allocated() && !spectrum.allocate(*works.sys.log)) {
        ExitZibread(works);
        return;
    }
    // Read once, so the length test and compute agree on the size even if the setup changes
    // meanwhile. count is in floats, two to a point: 4,096 points need 8,192.
    const char wide = works.setup->at(p::Enable1600);
    // A block too short for the points asked for has nothing to transform.
    if ((wide == '0' ? 2048 : 4096) > count / 2) return;
    const int sent = spectrum.compute(x, wide);
    // The bytes belong to spectrum and are overwritten by the next compute.
    if (works.wsConnected == 1 && works.linkCalls.sendWebSockSerSpectrFrame != nullptr)
        works.linkCalls.sendWebSockSerSpectrFrame(works, spectrum.sent(), sent);
}

void ZIBRead(Works& works) {
    Log& log = *works.sys.log;
    LogAndErrPrintf(log, kLogInfo, ErrEnd::AsLogged, "Operations init orvo-comms version 1.0\n");
    // Must precede the first possible ExitZibread, which decides by status_usb_open whether there
    // is a device to release.
    resetModule(works);
    if (works.sys.usbSessions == nullptr) {
        LogPrintf(log, kLogError, "Init Error %d\n", usb_result::kNoDevice);
        ExitZibread(works);
        return;
    }
    std::unique_ptr<UsbSession> session = works.sys.usbSessions->make();
    UsbSession& usb = *session;
    zib.dev_handle = &usb;
    // Declared after session and therefore destroyed before it: on every return the module's
    // pointer is cleared while the session still exists.
    struct Forget {
        ~Forget() { zib.dev_handle = nullptr; }
    } forget;

    const int init = usb.init();
    if (init != 0) {
        LogPrintf(log, kLogError, "Init Error %d\n", init);
        ExitZibread(works);
        return;
    }
    usb.setDebug(3);
    // A false result means that ExitZibread has already run, so returning is all that is left to
    // do.
    if (!findReceiver(works, usb)) return;
    if (!readOffset(works, 0x4028, zib.globalOffset, "Global Offset failed (%d)\n",
                    "Global Offset: %f\n") ||
        !readOffset(works, 0x402C, zib.lpOffset, "LP Offset failed (%d)\n", "LP Offset: %f\n") ||
        !readOffset(works, 0x4030, zib.attOffset, "ATT Offset failed (%d)\n", "ATT Offset: %f\n"))
        return;
    startFifo(works);
    if (!startTransfers(works, usb)) return;

    int result = 0;
    // The flags are looked at between two waits, so a stop takes effect once the current
    // handleEvents returns.
    while (streamWanted(works) && zib.stop == 0) {
        zib.inEvents = true;
        result = usb.handleEvents(kEventWaitMs);
        zib.inEvents = false;
        if (result != 0) std::printf("%d\n", result);
    }
    LogPrintf(log, kLogInfo, "libusb_handle events completed (%d)\n", result);
    LogPrintf(log, kLogInfo, "%s Operations end\n", "ZIBRead");
    // inEvents is false again here, so this call releases a device that an ExitZibread inside a
    // completion had to leave open.
    ExitZibread(works);
    if (zib.status_usb_open == 1) releaseDevice();
}

// Each value is read atomically but the set is not, so the fields may stem from different moments
// of a running stream.
ZibReadStatus ZibReadNow() {
    return {zib.globalOffset, zib.lpOffset, zib.attOffset, zib.recalc, zib.divide, zib.err_counter};
}

// A reference to the live object, not a copy: its contents change with the next block the stream
// transforms.
const Spectrum& ZibSpectrum() {
    return spectrum;
}
