#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "links/ZIBRead.h"
#include "receiver/EmulatedReceiver.h"
#include "support/TestStation.h"

// The spectra the stream sent, as the remote link would have carried them.
struct SentSpectra {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> spectra;

    static SentSpectra& get() {
        static SentSpectra sent;
        return sent;
    }
    static void record(Works&, const uint8_t* bytes, int count) {
        SentSpectra& sent = get();
        std::lock_guard lock(sent.mutex);
        sent.spectra.emplace_back(bytes, bytes + count);
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return spectra.size();
    }
    std::vector<std::vector<uint8_t>> all() {
        std::lock_guard lock(mutex);
        return spectra;
    }
    void clear() {
        std::lock_guard lock(mutex);
        spectra.clear();
    }
};

// A station whose receiver stream runs through libusb against an emulated receiver, with a
// logged-in peer that records every spectrum. The emulator exists before the stream's
// libusb_init; the station stops and joins the stream before the emulator goes.
class ReceiverBench {
  public:
    explicit ReceiverBench(const ReceiverModel& model) : receiver_(model) {
        Works& w = station_.works();
        w.sys.usbSessions = std::make_unique<LibusbSessions>();
        w.setup->set(setup_pos::EnableFFT, '1');
        w.setup->set(setup_pos::SpectrumSource, '1');
        w.setup->set(setup_pos::Enable1600, '0');
        w.Divide = 1;
        w.faultMute = 0;  // faults are taken
        w.wsConnected = 1;
        w.linkCalls.sendWebSockSerSpectrFrame = SentSpectra::record;
        SentSpectra::get().clear();
    }
    ~ReceiverBench() { stop(); }

    void start() { StartZibReadFFT(station_.works()); }
    // Clears EnableFFT, as the remote stop does, and waits for the thread to end.
    void stop() {
        station_.works().setup->set(setup_pos::EnableFFT, '0');
        thrFFT.join();
    }
    bool ended(int timeoutMs = 10000) {
        return waitFor([] { return !thrFFT.alive(); }, timeoutMs);
    }

    Works& works() { return station_.works(); }
    CapturedLog& log() { return station_.log(); }
    EmulatedReceiver& receiver() { return receiver_; }
    SentSpectra& sent() { return SentSpectra::get(); }

  private:
    EmulatedReceiver receiver_;
    TestStation station_;
};

// A model the stream accepts.
inline ReceiverModel ZibModel() {
    ReceiverModel model;
    model.vendor = kZibUsbVendor;
    model.product = kZibUsbProduct;
    return model;
}
