#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The receiver's USB session: the library calls its stream needs, one method each, with the
// library's own result codes (0 or a count on success, a negative error otherwise), so that
// the stream's steps and log lines stay where the receiver's code is.

// Result codes of the USB library the station relies on.
namespace usb_result {
constexpr int kSuccess = 0;
constexpr int kNotFound = -5;  // no kernel driver to detach
constexpr int kNoDevice = -4;
}  // namespace usb_result

// How one asynchronous transfer ended.
enum class UsbTransferStatus {
    kCompleted,
    kError,
    kTimedOut,
    kCancelled,
    kStall,
    kNoDevice,
    kOverflow
};

struct UsbTransfer;
using UsbTransferCallback = void (*)(UsbTransfer& transfer);

// One bulk transfer: filled once, submitted again from its own completion.
struct UsbTransfer {
    uint8_t endpoint = 0;
    uint8_t* buffer = nullptr;
    int length = 0;
    unsigned timeoutMs = 0;
    UsbTransferCallback callback = nullptr;
    void* user_data = nullptr;
    // Set before the callback runs.
    UsbTransferStatus status = UsbTransferStatus::kCompleted;
    int actual_length = 0;
};

class UsbSession {
  public:
    virtual ~UsbSession() = default;

    virtual int init() = 0;                // the library's context
    virtual void setDebug(int level) = 0;  // its own diagnostics
    virtual int getDeviceList() = 0;       // number of devices, or an error
    virtual int getDeviceDescriptor(int index, uint16_t& vendor, uint16_t& product) = 0;
    virtual int open(int index) = 0;  // the device at index in the list
    virtual void freeDeviceList() = 0;
    virtual int kernelDriverActive(int interface) = 0;  // 1 active, 0 none, or an error
    virtual int detachKernelDriver(int interface) = 0;
    virtual int claimInterface(int interface) = 0;
    virtual int releaseInterface(int interface) = 0;
    // A vendor request answered by the device: the bytes received, or an error.
    virtual int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, uint8_t* data, uint16_t length,
                                unsigned timeoutMs) = 0;
    // A transfer owned by the session until freeTransfer; nullptr when none can be had.
    virtual UsbTransfer* allocTransfer() = 0;
    virtual int submitTransfer(UsbTransfer& transfer) = 0;
    virtual int cancelTransfer(UsbTransfer& transfer) = 0;
    virtual void freeTransfer(UsbTransfer* transfer) = 0;
    // Runs completions for at most timeoutMs; 0 or an error.
    virtual int handleEvents(int timeoutMs) = 0;
    virtual void close() = 0;  // the open device
    virtual void exit() = 0;   // the library's context
};

// Production and tests: libusb-1.0.
std::unique_ptr<UsbSession> MakeLibusbSession();

// Makes a fresh session for each run of the receiver's stream.
class UsbSessions {
  public:
    virtual ~UsbSessions() = default;
    virtual std::unique_ptr<UsbSession> make() = 0;
};

class LibusbSessions : public UsbSessions {
  public:
    std::unique_ptr<UsbSession> make() override { return MakeLibusbSession(); }
};
