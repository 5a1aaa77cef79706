/*
 * Reads the identifiers of the attached USB devices through a libusb context that lives for one
 * call, with a separate result for each step that can fail.
 */
#include "platform/UsbBus.h"

#include <libusb.h>

#include <memory>

namespace {

struct ContextCloser {
    void operator()(libusb_context* context) const { libusb_exit(context); }
};
struct ListFreer {
    // The 1 also drops the list's reference to each device.
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

}  // namespace

UsbList LibusbBus::list(std::vector<UsbDeviceId>& devices) {
    devices.clear();
    libusb_context* raw = nullptr;
    if (libusb_init(&raw) != 0) return UsbList::kNoAccess;
    std::unique_ptr<libusb_context, ContextCloser> context(raw);
    libusb_device** rawList = nullptr;
    const ssize_t count = libusb_get_device_list(context.get(), &rawList);
    if (count < 0) return UsbList::kNoList;
    // Declared after context, so the list is freed before libusb_exit runs.
    std::unique_ptr<libusb_device*, ListFreer> list(rawList);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        // On this failure devices keeps the entries read so far.
        if (libusb_get_device_descriptor(list.get()[i], &descriptor) != 0)
            return UsbList::kNoDescriptor;
        devices.push_back({descriptor.idVendor, descriptor.idProduct});
    }
    return UsbList::kListed;
}
