/*
 * Drives a terminal device in raw mode over a non-blocking descriptor. A port is opened, then
 * configured, and after that its waits, reads and writes may be used. Waiting for input either
 * polls directly or goes through a Clock, whose time then measures the wait.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/Clock.h"

bool SerialPort::open(const std::string& path) {
    fd_.reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    return fd_.valid();
}

bool SerialPort::configure(const SerialSettings& settings) {
    termios tio{};
    if (::tcgetattr(fd_.get(), &tio) != 0) return false;
    ::cfmakeraw(&tio);
    // The character size is a field of several bits, so the old value must be cleared before a new
    // one is OR-ed in.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
    switch (settings.dataBits) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        // Any size other than 5, 6 or 7 is taken as 8 bits.
        default:
            tio.c_cflag |= CS8;
            break;
    }
    if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
    // Enables the receiver and ignores the modem control lines, so a link without carrier still
    // works.
    tio.c_cflag |= CREAD | CLOCAL;
    // With software flow control on, the driver would take the XON and XOFF bytes out of the data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (settings.ignoreParityErrors) tio.c_iflag |= IGNPAR;
    tio.c_cc[VMIN] = settings.vmin;
    tio.c_cc[VTIME] = settings.vtime;
    if (::cfsetispeed(&tio, settings.baud) != 0 || ::cfsetospeed(&tio, settings.baud) != 0) {
        return false;
    }
    if (::tcsetattr(fd_.get(), TCSANOW, &tio) != 0) return false;
    ::tcflush(fd_.get(), TCIOFLUSH);
    return true;
}

int SerialPort::bytesWaiting() const {
    int count = 0;
    if (::ioctl(fd_.get(), FIONREAD, &count) != 0) return -1;
    return count;
}

bool SerialPort::waitReadable(int timeoutMs) const {
    pollfd p{fd_.get(), POLLIN, 0};
    const int n = ::poll(&p, 1, timeoutMs);
    // Hang-up and error count as readable because a read then returns at once; a time-out and a
    // failed poll both give false.
    return n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

SerialPort::Wait SerialPort::waitForBytes(Clock& clock, int timeoutMs) const {
    if (timeoutMs < 0) timeoutMs = 0;
    const int64_t startUs = clock.monotonicUs();
    Wait wait;
    if (clock.waitReadable(fd_.get(), timeoutMs)) {
        const int waiting = bytesWaiting();
        if (waiting > 0) {
            wait.bytes = waiting;
            const int64_t spentMs = (clock.monotonicUs() - startUs) / 1000;
            // Capped, so a late wake-up never reports more than the time allowed.
            wait.waitedMs = static_cast<int>(spentMs < timeoutMs ? spentMs : timeoutMs);
            return wait;
        }
        // Ready without bytes means hang-up or error. If that shows after 30 ms of a 100 ms limit,
        // the remaining 70 ms are slept, and the result equals a time-out.
        const int64_t leftUs = int64_t{timeoutMs} * 1000 - (clock.monotonicUs() - startUs);
        clock.sleepUs(leftUs);
    }
    wait.waitedMs = timeoutMs;
    return wait;
}

ssize_t SerialPort::read(void* buffer, size_t size) {
    ssize_t n;
    do {
        // With nothing waiting this returns -1 and EAGAIN instead of blocking.
        n = ::read(fd_.get(), buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t SerialPort::write(const void* data, size_t size, int timeoutMs) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd_.get(), bytes + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        // A full device gets one bounded wait, never an endless retry.
        pollfd p{fd_.get(), POLLOUT, 0};
        // The limit applies to each wait, so a slowly draining device can hold the call longer in
        // total. The caller gets a short count, not -1.
        if (::poll(&p, 1, timeoutMs) <= 0) break;
    }
    return static_cast<ssize_t>(written);
}
