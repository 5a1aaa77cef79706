#include "platform/Keyboard.h"

#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"

namespace {

constexpr const char* kKeyboardPattern = "/dev/input/by-id/*-event-kbd";

class EventDevice : public KeyboardDevice {
  public:
    EventDevice(UniqueFd fd, Clock& clock) : fd_(std::move(fd)), clock_(clock) {}

    KeyRead next(KeyEvent& event, int timeoutMs, int& error) override {
        if (filled_ < sizeof record_ && !clock_.waitReadable(fd_.get(), timeoutMs)) {
            return KeyRead::Quiet;
        }
        // A record may come in pieces from a FIFO; the kernel's own device gives whole ones.
        while (filled_ < sizeof record_) {
            const ssize_t n = ::read(fd_.get(), reinterpret_cast<char*>(&record_) + filled_,
                                     sizeof record_ - filled_);
            if (n > 0) {
                filled_ += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EAGAIN) return KeyRead::Quiet;
            // The end of the input: no device gives one but a FIFO whose writer has gone, which
            // is what a keyboard pulled out is.
            error = n == 0 ? ENODEV : errno;
            return KeyRead::Failed;
        }
        filled_ = 0;
        event.type = record_.type;
        event.code = record_.code;
        event.value = record_.value;
        return KeyRead::Event;
    }

  private:
    UniqueFd fd_;
    Clock& clock_;
    input_event record_{};
    size_t filled_ = 0;
};

}  // namespace

std::string EventKeyboards::find() {
    const std::string pattern = paths_.of(kKeyboardPattern);
    glob_t found{};
    std::string first;
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
        first = found.gl_pathv[0];
    }
    ::globfree(&found);
    return first;
}

std::unique_ptr<KeyboardDevice> EventKeyboards::open(const std::string& path, int& error) {
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        error = errno;
        return nullptr;
    }
    ::ioctl(fd.get(), EVIOCGRAB, 1);
    return std::make_unique<EventDevice>(std::move(fd), clock_);
}
