#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The register page of the BCM283x GPIO block, as byte offsets in the page. Only bank 0
// (pins 0-31) is used: every pin the panel needs is below 32.
namespace gpio_reg {
constexpr uint64_t kPhysicalBase = 0x3F200000;  // where the page sits in /dev/mem
constexpr size_t kPageBytes = 4096;
constexpr uint32_t kFunctionSelect0 = 0x00;  // pins 0-9; 0x04 pins 10-19, 0x08 pins 20-29
constexpr uint32_t kFunctionSelect1 = 0x04;
constexpr uint32_t kFunctionSelect2 = 0x08;
constexpr uint32_t kOutputSet0 = 0x1C;        // write 1 bits: those outputs go high
constexpr uint32_t kOutputClear0 = 0x28;      // write 1 bits: those outputs go low
constexpr uint32_t kLevel0 = 0x34;            // read: the level of every pin
constexpr uint32_t kPullUpDown = 0x94;        // the pull code the next clock pulse applies
constexpr uint32_t kPullUpDownClock0 = 0x98;  // 1 bits: those pins take the pull code

// Three bits per pin in the function-select registers.
constexpr uint32_t kFunctionInput = 0b000;
constexpr uint32_t kFunctionOutput = 0b001;
constexpr uint32_t kFunctionMask = 0b111;

// Codes of the pull-up/down register.
constexpr uint32_t kPullOff = 0;
constexpr uint32_t kPullDown = 1;
constexpr uint32_t kPullUp = 2;

constexpr uint32_t functionSelectOffset(int pin) {
    return kFunctionSelect0 + static_cast<uint32_t>(pin / 10) * 4;
}
constexpr int functionSelectShift(int pin) {
    return (pin % 10) * 3;
}
}  // namespace gpio_reg

// One mapped GPIO page: 32-bit reads and writes at the byte offsets above.
class GpioRegisters {
  public:
    virtual ~GpioRegisters() = default;
    virtual uint32_t read(uint32_t offset) = 0;
    virtual void write(uint32_t offset, uint32_t value) = 0;
};

// What opening the page gave: the registers, or the step that failed with its errno.
struct GpioOpening {
    enum class Failure { none, open, map };
    std::unique_ptr<GpioRegisters> registers;
    Failure failure = Failure::none;
    int error = 0;
};

// The GPIO service: opens the memory device at a path and maps the GPIO page from it.
class Gpio {
  public:
    virtual ~Gpio() = default;
    virtual GpioOpening open(const std::string& memoryDevice) = 0;
};

// Production: the page of /dev/mem at kPhysicalBase, mapped shared read/write. The descriptor
// is closed once the page is mapped; the mapping lives as long as the registers object.
class DevMemGpio : public Gpio {
  public:
    GpioOpening open(const std::string& memoryDevice) override;
};
