/*
 * Opens a memory device, maps the GPIO register page from it and hands back an object that reads
 * and writes the page as 32-bit words. A failed step leaves the registers empty and records which
 * step it was with its errno. The page object owns the mapping and unmaps it when destroyed.
 */
#include "platform/Gpio.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace {

class MappedGpioPage : public GpioRegisters {
  public:
    explicit MappedGpioPage(void* page) : page_(static_cast<volatile uint32_t*>(page)) {}
    ~MappedGpioPage() override { ::munmap(const_cast<uint32_t*>(page_), gpio_reg::kPageBytes); }
    // A copy would unmap the same page a second time.
    MappedGpioPage(const MappedGpioPage&) = delete;
    MappedGpioPage& operator=(const MappedGpioPage&) = delete;

    // Device registers: every access is one 32-bit load or store, never merged or cached.
    uint32_t read(uint32_t offset) override { return page_[offset / 4]; }
    // Offsets count bytes while the page is indexed in words: kOutputSet0, 0x1C, is index 7.
    void write(uint32_t offset, uint32_t value) override { page_[offset / 4] = value; }

  private:
    volatile uint32_t* page_;
};

}  // namespace

GpioOpening DevMemGpio::open(const std::string& memoryDevice) {
    GpioOpening opening;
    // Synchronous writes: a register store must reach the chip before the next one.
    UniqueFd fd(::open(memoryDevice.c_str(), O_RDWR | O_SYNC | O_CLOEXEC));
    if (!fd.valid()) {
        opening.failure = GpioOpening::Failure::open;
        opening.error = errno;
        return opening;
    }
    void* page = ::mmap(nullptr, gpio_reg::kPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(),
                        static_cast<off_t>(gpio_reg::kPhysicalBase));
    if (page == MAP_FAILED) {
        opening.failure = GpioOpening::Failure::map;
        opening.error = errno;
        return opening;
    }
    opening.registers = std::make_unique<MappedGpioPage>(page);
    return opening;
}
