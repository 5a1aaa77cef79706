#include "sim/SimKeyboard.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

// Writes to a FIFO whose reader has just gone raise SIGPIPE; here it is only a failed write.
class SigpipeBlocked {
  public:
    SigpipeBlocked() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeBlocked() {
        const timespec none{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

  private:
    sigset_t pipe_, old_;
};

input_event record(uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    e.input_event_sec = now.tv_sec;
    e.input_event_usec = now.tv_nsec / 1000;
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

}  // namespace

uint16_t ConsoleKeyCode(std::string_view name) {
    if (name == "F10") return KEY_F10;
    if (name == "F11") return KEY_F11;
    if (name == "F12") return KEY_F12;
    if (name == "SysRq") return KEY_SYSRQ;
    return 0;
}

SimKeyboard::SimKeyboard(std::string root, std::string name)
    : path_(std::move(root) + "/dev/input/by-id/" + std::move(name)) {}

SimKeyboard::~SimKeyboard() {
    unplug();
}

bool SimKeyboard::plugIn() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
    if (::mkfifo(path_.c_str(), 0600) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void SimKeyboard::unplug() {
    std::lock_guard lock(mutex_);
    // A reader's input ends when the last writer closes; a reader that never had one is
    // given one for the moment, so that it too sees the end.
    if (!writer_.valid()) writer_.reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    writer_.reset();
    ::unlink(path_.c_str());
}

// The write end is opened once a reader holds the device and kept while it does: closing it
// would end the reader's input, which is what pulling the keyboard out does.
bool SimKeyboard::connectLocked() {
    if (writer_.valid()) {
        pollfd p{writer_.get(), POLLOUT, 0};
        if (::poll(&p, 1, 0) >= 0 && (p.revents & POLLERR) == 0) return true;
        writer_.reset();  // the reader has let the device go
    }
    writer_.reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return writer_.valid();  // ENXIO: nobody has it open
}

bool SimKeyboard::writeLocked(const void* data, size_t size) {
    if (!connectLocked()) return false;
    SigpipeBlocked blocked;
    // A record is far below the FIFO's atomic size: a reader never sees a piece of one.
    const ssize_t n = ::write(writer_.get(), data, size);
    if (n == static_cast<ssize_t>(size)) return true;
    writer_.reset();
    return false;
}

bool SimKeyboard::send(uint16_t type, uint16_t code, int32_t value) {
    const input_event e = record(type, code, value);
    std::lock_guard lock(mutex_);
    return writeLocked(&e, sizeof e);
}

bool SimKeyboard::press(uint16_t code, int repeats) {
    std::vector<input_event> events;
    events.push_back(record(EV_KEY, code, 1));
    events.push_back(record(EV_SYN, SYN_REPORT, 0));
    for (int i = 0; i < repeats; ++i) {
        events.push_back(record(EV_KEY, code, 2));
        events.push_back(record(EV_SYN, SYN_REPORT, 0));
    }
    events.push_back(record(EV_KEY, code, 0));
    events.push_back(record(EV_SYN, SYN_REPORT, 0));
    std::lock_guard lock(mutex_);
    if (!writeLocked(&events.front(), sizeof(input_event))) return false;
    // The press is delivered; a program that lets the device go on it (F12) misses the rest.
    for (size_t i = 1; i < events.size() && writeLocked(&events[i], sizeof(input_event)); ++i) {
    }
    return true;
}

bool SimKeyboard::pressKey(std::string_view name) {
    const uint16_t code = ConsoleKeyCode(name);
    return code != 0 && press(code);
}
