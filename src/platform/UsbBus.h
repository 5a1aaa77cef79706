#pragma once

#include <cstdint>
#include <vector>

// The identifiers of one attached USB device.
struct UsbDeviceId {
    uint16_t vendor = 0;
    uint16_t product = 0;
};

// What a look at the USB bus can end in.
enum class UsbList { kListed, kNoAccess, kNoList, kNoDescriptor };

// The attached USB devices, as the remote-settings check needs them.
class UsbBus {
  public:
    virtual ~UsbBus() = default;
    virtual UsbList list(std::vector<UsbDeviceId>& devices) = 0;
};

// Production: libusb's device list and descriptors.
class LibusbBus : public UsbBus {
  public:
    UsbList list(std::vector<UsbDeviceId>& devices) override;
};

// Tests and the simulator: a fixed answer.
class ListedUsbBus : public UsbBus {
  public:
    explicit ListedUsbBus(std::vector<UsbDeviceId> devices, UsbList outcome = UsbList::kListed)
        : devices_(std::move(devices)), outcome_(outcome) {}
    UsbList list(std::vector<UsbDeviceId>& devices) override {
        devices = devices_;
        return outcome_;
    }

  private:
    std::vector<UsbDeviceId> devices_;
    UsbList outcome_;
};
