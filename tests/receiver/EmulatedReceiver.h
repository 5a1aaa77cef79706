#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

// What the emulated receiver answers to its vendor requests.
struct ReceiverModel {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool driverVersion = true;  // false: the request gives 0 bytes
    bool hwVersion = true;      // false: a stall
    int serialBytes = 32;
    std::string serial = "ZIB-EMULATED-0001";
    float offsets[3] = {21.4f, 3.0f, -12.5f};  // global, LP, ATT
    int offsetBytes[3] = {4, 4, 4};
    uint8_t synAnswer = 0xE9;
    bool kernelDriver = false;
};

// A tone of the sample stream: its frequency in bins of a 4,096-point spectrum (negative:
// below the centre) and its amplitude as a share of full scale.
struct Tone {
    int bin;
    double amplitude;
};

// How one bulk transfer on 0x86 comes back.
enum class Delivery { kSamples, kStall, kNoDevice, kError, kHold };

struct ControlRequest {
    uint8_t requestType, request;
    uint16_t value, index, length;
};

// A USB receiver emulated below libusb: the device is listed in a umockdev test bed and every
// usbfs request on its node is answered here. Bulk transfers on 0x86 come back in the order
// of the deliveries queued; with none queued they are held (libusb times them out), or, when
// streaming, always come back with samples. Built before libusb_init.
class EmulatedReceiver {
  public:
    explicit EmulatedReceiver(const ReceiverModel& model);
    ~EmulatedReceiver();
    EmulatedReceiver(const EmulatedReceiver&) = delete;
    EmulatedReceiver& operator=(const EmulatedReceiver&) = delete;

    // The I/Q block every samples delivery carries: tones over a noise floor of the given
    // amplitude (share of full scale), 4,096 pairs of signed 32-bit values.
    void setSignal(const std::vector<Tone>& tones, double noise);
    const std::vector<int32_t>& block() const { return block_; }
    void queue(Delivery delivery, int times = 1);
    void setStreaming(bool streaming);

    int delivered() const;  // bulk transfers handed back with samples
    int failed() const;     // bulk transfers handed back with an error
    int submitted() const;  // bulk transfers submitted
    int pendingBulk() const;
    int discarded() const;
    int claims() const;
    int releases() const;
    int detaches() const;
    std::vector<ControlRequest> controlRequests() const;
    // Every (endpoint, length) a bulk transfer was submitted with.
    std::set<std::pair<int, int>> bulkShapes() const;

  private:
    struct Urb {
        UMockdevIoctlData* urb;
        UMockdevIoctlData* buffer;
        int status;
        int actual;
    };
    static int onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    bool handle(UMockdevIoctlClient* client);
    void submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void answerControl(Urb& urb);
    void promoteBulk();  // under mutex_
    void finish(Urb& urb, Delivery delivery);

    ReceiverModel model_;
    UMockdevTestbed* bed_ = nullptr;
    UMockdevIoctlBase* handler_ = nullptr;
    std::vector<int32_t> block_;
    mutable std::mutex mutex_;  // the handler runs on the test bed's own thread
    std::deque<Delivery> deliveries_;
    std::deque<Urb> pending_, held_, ready_;
    bool streaming_ = false;
    bool gone_ = false;
    int delivered_ = 0, failed_ = 0, submitted_ = 0, discarded_ = 0;
    int claims_ = 0, releases_ = 0, detaches_ = 0;
    std::vector<ControlRequest> control_;
    std::set<std::pair<int, int>> bulkShapes_;
};
