/*
 * Boots a guest in a child QEMU process and drives it over console pipes, a QMP socket and a qtest
 * socket. The constructor makes the pipes, forks, then connects QMP before qtest, returning early
 * at the first failure. Commands on both sockets go out whole and then wait for a matching line,
 * with unread bytes kept in one buffer per socket. Console output reaches console_ only while a
 * method here is reading, so the waiting methods also drain the pipe.
 */
#include "target/QemuPi.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t msSince(SteadyClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start)
        .count();
}

// Retries every 50 ms, because the socket does not exist until the new process has bound it. Each
// try uses a fresh socket, and a timeout of 0 makes no try at all.
UniqueFd connectUnix(const std::string& path, int timeoutMs) {
    const auto start = SteadyClock::now();
    while (msSince(start) < timeoutMs) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte less than the array is copied into a zeroed address, so the path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd.valid() &&
            ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// Reads what is there within timeoutMs; false on end of input or an error.
bool readSome(int fd, std::string& into, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    // A timeout counts as success with nothing appended; callers keep their own deadline.
    if (::poll(&entry, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads lines until one holds `what` (or an error reply), within timeoutMs.
bool readUntil(int fd, std::string& buffer, const std::string& what, std::string& line,
               int timeoutMs) {
    const auto start = SteadyClock::now();
    while (msSince(start) < timeoutMs) {
        // Only complete lines are taken: "a\nb" yields "a" and leaves "b" for the next call. Lines
        // that do not match, such as QMP events, are dropped.
        for (size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            // An error reply ends the wait at once with false, and line then holds its text.
            if (line.find(what) != std::string::npos || line.find("\"error\"") != std::string::npos)
                return line.find(what) != std::string::npos;
        }
        // Short slices let the deadline be checked about every 100 ms on a silent socket.
        if (!readSome(fd, buffer, 100)) return false;
    }
    return false;
}

bool readPpm(const std::string& path, Shot& shot) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0)
        return false;
    in.get();  // the one white space before the pixels
    // Three bytes per pixel, so 800 by 480 needs 1152000; the cast keeps the product out of int.
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()),
            static_cast<std::streamsize>(shot.rgb.size()));
    return static_cast<size_t>(in.gcount()) == shot.rgb.size();
}

}  // namespace

QemuPi::QemuPi(const Files& files, const std::string& amplifierLine) : files_(files) {
    int toGuest[2], fromGuest[2];
    // Close-on-exec leaves QEMU only the copies made by dup2. Otherwise it would hold the write
    // end of its own input and never see it close.
    if (::pipe2(toGuest, O_CLOEXEC) != 0) return;
    if (::pipe2(fromGuest, O_CLOEXEC) != 0) {
        ::close(toGuest[0]);
        ::close(toGuest[1]);
        return;
    }
    // Leftover sockets go before the fork, so a connection can only reach the new process.
    const std::string qmpPath = files.work + "/qmp.sock", qtestPath = files.work + "/qtest.sock";
    ::unlink(qmpPath.c_str());
    ::unlink(qtestPath.c_str());
    // The order of the -serial options matters: the first is the amplifier line, the second the
    // console on stdio. With wait=off QEMU boots without waiting for a client, and -no-reboot
    // turns a guest reboot into an exit.
    const std::vector<std::string> args = {
        "qemu-system-aarch64", "-M", "raspi3b", "-accel", "tcg", "-kernel",
        files.guest + "/vmlinuz", "-dtb", files.guest + "/pi3.dtb", "-initrd",
        files.guest + "/initramfs.gz", "-append",
        // The console on the mini UART; the GPIO page may be mapped beside its driver.
        "console=ttyS1,115200 earlycon=uart8250,mmio32,0x3f215040 iomem=relaxed rdinit=/init "
        "loglevel=3",
        "-chardev", "tty,id=amp,path=" + amplifierLine, "-serial", "chardev:amp", "-serial",
        "stdio", "-display", "none", "-monitor", "none", "-no-reboot", "-global",
        "bcm2835-fb.xres=800", "-global", "bcm2835-fb.yres=480", "-global", "bcm2835-fb.bpp=32",
        "-global", "bcm2835-fb.pixo=0", "-qmp", "unix:" + qmpPath + ",server=on,wait=off", "-qtest",
        "unix:" + qtestPath + ",server=on,wait=off", "-qtest-log", "/dev/null"};
    const std::string errors = files.work + "/qemu-stderr.log";

    const pid_t pid = ::fork();
    // If exec fails the child leaves with 127, which waitForExit then reports.
    if (pid == 0) {
        ::dup2(toGuest[0], 0);
        ::dup2(fromGuest[1], 1);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toGuest[0]);
    ::close(fromGuest[1]);
    consoleIn_.reset(toGuest[1]);
    consoleOut_.reset(fromGuest[0]);
    if (pid < 0) return;
    pid_ = pid;
    if (!connectQmp() || !connectQtest()) return;
}

QemuPi::~QemuPi() {
    // Once waitForExit has reaped the child, status_ is set and the pid may belong to another
    // process, so it must not be signalled.
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool QemuPi::connectQmp() {
    qmp_ = connectUnix(files_.work + "/qmp.sock", 10000);
    if (!qmp_.valid()) return false;
    std::string line;
    // QMP greets first and accepts ordinary commands only after qmp_capabilities.
    if (!readUntil(qmp_.get(), qmpBuffer_, "\"QMP\"", line, 10000)) return false;
    return qmp("{\"execute\":\"qmp_capabilities\"}", line);
}

bool QemuPi::connectQtest() {
    qtest_ = connectUnix(files_.work + "/qtest.sock", 10000);
    return qtest_.valid();
}

bool QemuPi::qmp(const std::string& command, std::string& reply) {
    if (!qmp_.valid() || !writeAll(qmp_.get(), command + "\n")) return false;
    return readUntil(qmp_.get(), qmpBuffer_, "\"return\"", reply, 20000);
}

void QemuPi::readConsole(int timeoutMs) {
    // Dropping the descriptor at end of input lets waitForConsole give up before its timeout.
    if (consoleOut_.valid() && !readSome(consoleOut_.get(), console_, timeoutMs))
        consoleOut_.reset();
}

bool QemuPi::waitForConsole(const std::string& text, int timeoutMs) {
    const auto start = SteadyClock::now();
    // Searches everything since boot, so text printed earlier matches at once.
    while (console_.find(text) == std::string::npos) {
        if (msSince(start) >= timeoutMs || !consoleOut_.valid()) return false;
        readConsole(100);
    }
    return true;
}

bool QemuPi::writeConsole(const std::string& text) {
    return consoleIn_.valid() && writeAll(consoleIn_.get(), text);
}

bool QemuPi::screenshot(Shot& shot) {
    readConsole(0);
    const std::string path = files_.work + "/shot-" + std::to_string(shots_++) + ".ppm";
    std::string reply;
    if (!qmp("{\"execute\":\"screendump\",\"arguments\":{\"filename\":\"" + path + "\"}}", reply))
        return false;
    // The reply comes after the dump is written, so the file can be read now; it is removed even
    // when parsing fails.
    const bool read = readPpm(path, shot);
    ::unlink(path.c_str());
    return read;
}

bool QemuPi::qtest(const std::string& command, std::string& reply) {
    if (!qtest_.valid() || !writeAll(qtest_.get(), command + "\n")) return false;
    return readUntil(qtest_.get(), qtestBuffer_, "OK", reply, 5000);
}

bool QemuPi::readRegister(uint64_t address, uint32_t& value) {
    std::ostringstream command;
    command << "readl 0x" << std::hex << address;
    std::string line;
    if (!qtest(command.str(), line)) return false;
    const size_t at = line.find("0x");
    if (at == std::string::npos) return false;
    // A reply of "OK 0x00000000000000ff" gives 255; base 16 accepts the prefix.
    value = static_cast<uint32_t>(std::stoul(line.substr(at), nullptr, 16));
    return true;
}

bool QemuPi::writeRegister(uint64_t address, uint32_t value) {
    std::ostringstream command;
    // The hex setting also applies to value, so 16 is sent as 0x10.
    command << "writel 0x" << std::hex << address << " 0x" << value;
    std::string line;
    return qtest(command.str(), line);
}

int QemuPi::waitForExit(int timeoutMs) {
    const auto start = SteadyClock::now();
    while (pid_ > 0 && status_ < 0 && msSince(start) < timeoutMs) {
        int raw = 0;
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            // Death by a signal is reported as in a shell: SIGKILL, 9, gives 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        // Paces the loop and keeps a full console pipe from blocking QEMU before it can exit.
        readConsole(50);
    }
    readConsole(0);
    return status_;
}
