/*
 * Carries out UsbSession on libusb with one context, one device list and one open handle per
 * session. The order is init, getDeviceList, open by index, then interface claims and transfers on
 * the handle. A bulk transfer leaves through submitTransfer; when libusb handles events, as in
 * handleEvents, completed translates the result and runs the caller's callback. The session keeps
 * no record of its transfers, so each one from allocTransfer needs its own freeTransfer.
 */
#include "platform/UsbStream.h"

#include <libusb.h>
#include <sys/time.h>

namespace {

struct LibusbTransfer {
    UsbTransfer transfer;  // first: the handler gets this back
    libusb_transfer* raw = nullptr;
};

UsbTransferStatus statusOf(libusb_transfer_status status) {
    switch (status) {
        case LIBUSB_TRANSFER_COMPLETED:
            return UsbTransferStatus::kCompleted;
        case LIBUSB_TRANSFER_TIMED_OUT:
            return UsbTransferStatus::kTimedOut;
        case LIBUSB_TRANSFER_CANCELLED:
            return UsbTransferStatus::kCancelled;
        case LIBUSB_TRANSFER_STALL:
            return UsbTransferStatus::kStall;
        case LIBUSB_TRANSFER_NO_DEVICE:
            return UsbTransferStatus::kNoDevice;
        case LIBUSB_TRANSFER_OVERFLOW:
            return UsbTransferStatus::kOverflow;
        case LIBUSB_TRANSFER_ERROR:
            break;
    }
    // Status values without a case of their own end here too.
    return UsbTransferStatus::kError;
}

void LIBUSB_CALL completed(libusb_transfer* raw) {
    auto* own = static_cast<LibusbTransfer*>(raw->user_data);
    own->transfer.status = statusOf(raw->status);
    own->transfer.actual_length = raw->actual_length;
    // Must stay the last step: the callback may submit the transfer again or free it, so own is
    // not to be touched afterwards.
    if (own->transfer.callback != nullptr) own->transfer.callback(own->transfer);
}

class LibusbSession : public UsbSession {
  public:
    // libusb wants the list and the handle gone before its context. Each step does nothing if the
    // caller has already done it, because the pointers are set to null.
    ~LibusbSession() override {
        freeDeviceList();
        close();
        exit();
    }

    int init() override { return libusb_init(&context_); }
    void setDebug(int level) override {
        libusb_set_option(context_, LIBUSB_OPTION_LOG_LEVEL, level);
    }
    int getDeviceList() override {
        const ssize_t n = libusb_get_device_list(context_, &list_);
        if (n < 0) {
            // A null list makes getDeviceDescriptor and open answer LIBUSB_ERROR_NOT_FOUND,
            // whatever count_ still holds.
            list_ = nullptr;
            return static_cast<int>(n);
        }
        count_ = static_cast<int>(n);
        return count_;
    }
    int getDeviceDescriptor(int index, uint16_t& vendor, uint16_t& product) override {
        if (list_ == nullptr || index < 0 || index >= count_) return LIBUSB_ERROR_NOT_FOUND;
        libusb_device_descriptor descriptor{};
        const int result = libusb_get_device_descriptor(list_[index], &descriptor);
        vendor = descriptor.idVendor;
        product = descriptor.idProduct;
        return result;
    }
    // The index belongs to the current list, so open before freeDeviceList. The handle keeps its
    // own reference to the device, and the list may be freed afterwards.
    int open(int index) override {
        if (list_ == nullptr || index < 0 || index >= count_) return LIBUSB_ERROR_NOT_FOUND;
        return libusb_open(list_[index], &handle_);
    }
    void freeDeviceList() override {
        if (list_ != nullptr) libusb_free_device_list(list_, 1);
        list_ = nullptr;
        count_ = 0;
    }
    int kernelDriverActive(int interface) override {
        return libusb_kernel_driver_active(handle_, interface);
    }
    int detachKernelDriver(int interface) override {
        return libusb_detach_kernel_driver(handle_, interface);
    }
    int claimInterface(int interface) override {
        return libusb_claim_interface(handle_, interface);
    }
    int releaseInterface(int interface) override {
        return libusb_release_interface(handle_, interface);
    }
    int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        uint8_t* data, uint16_t length, unsigned timeoutMs) override {
        return libusb_control_transfer(handle_, requestType, request, value, index, data, length,
                                       timeoutMs);
    }
    UsbTransfer* allocTransfer() override {
        // 0 isochronous packets, as bulk transfers use none.
        libusb_transfer* raw = libusb_alloc_transfer(0);
        if (raw == nullptr) return nullptr;
        auto* own = new LibusbTransfer;
        own->raw = raw;
        return &own->transfer;
    }
    int submitTransfer(UsbTransfer& transfer) override {
        LibusbTransfer* own = ownerOf(transfer);
        // Filled anew at each submission, so endpoint, buffer and length may change between
        // submissions but not while one is under way. own travels in libusb's user_data, which
        // leaves the caller's user_data field free.
        libusb_fill_bulk_transfer(own->raw, handle_, transfer.endpoint, transfer.buffer,
                                  transfer.length, completed, own, transfer.timeoutMs);
        return libusb_submit_transfer(own->raw);
    }
    int cancelTransfer(UsbTransfer& transfer) override {
        // Only asks for the cancellation. The transfer still completes later through its callback,
        // and must not be freed before that.
        return libusb_cancel_transfer(ownerOf(transfer)->raw);
    }
    void freeTransfer(UsbTransfer* transfer) override {
        if (transfer == nullptr) return;
        LibusbTransfer* own = ownerOf(*transfer);
        libusb_free_transfer(own->raw);
        delete own;
    }
    int handleEvents(int timeoutMs) override {
        // 1500 ms becomes 1 s and 500000 us.
        timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        return libusb_handle_events_timeout_completed(context_, &wait, nullptr);
    }
    void close() override {
        if (handle_ != nullptr) libusb_close(handle_);
        handle_ = nullptr;
    }
    void exit() override {
        if (context_ != nullptr) libusb_exit(context_);
        context_ = nullptr;
    }

  private:
    static LibusbTransfer* ownerOf(UsbTransfer& transfer) {
        // Works because transfer is the first member of a standard-layout struct and so shares its
        // address. Only transfers from allocTransfer may be passed in.
        return reinterpret_cast<LibusbTransfer*>(&transfer);
    }

    libusb_context* context_ = nullptr;
    libusb_device** list_ = nullptr;
    int count_ = 0;
    libusb_device_handle* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<UsbSession> MakeLibusbSession() {
    return std::make_unique<LibusbSession>();
}
