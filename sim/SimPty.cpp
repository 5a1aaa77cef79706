/*
 * Carries bytes between a peer and the unit over a raw pseudo-terminal whose master end doesn't
 * block. read() polls the master together with an eventfd, and wake() writes that eventfd from
 * another thread to cut the wait short. open() has to succeed before bytes can move.
 */
#include "sim/SimPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

bool SimPty::open() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    master_.reset(master);
    // Holding the unit's end open keeps the line up while the unit closes and reopens it.
    slave_.reset(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_.valid()) return false;
    devicePath_ = name;
    return true;
}

size_t SimPty::read(uint8_t* buffer, size_t size, int timeoutMs) {
    pollfd polled[2] = {{master_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    const int n = ::poll(polled, 2, timeoutMs);
    if (n <= 0) return 0;
    // Reading resets the eventfd's counter to zero; left as it is, it would make each later poll
    // return at once. Input that arrived together with the wake is still read below.
    if (polled[1].revents != 0) {
        eventfd_t ignored = 0;
        ::eventfd_read(wake_.get(), &ignored);
    }
    const pollfd& p = polled[0];
    if (p.revents == 0) return 0;
    if ((p.revents & POLLIN) == 0) {
        // A hung-up line must not turn the caller's loop into a spin.
        ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return 0;
    }
    const ssize_t got = ::read(master_.get(), buffer, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

void SimPty::wake() {
    if (wake_.valid()) ::eventfd_write(wake_.get(), 1);
}

bool SimPty::write(const uint8_t* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(master_.get(), data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        // The line is full, so wait for room. The 200 ms limit each wait, not the whole write, and
        // bytes already taken stay sent when this returns false.
        pollfd p{master_.get(), POLLOUT, 0};
        if (::poll(&p, 1, 200) <= 0) return false;
    }
    return true;
}
