/*
 * Wraps the system's IPv4 stream socket calls around plain descriptors, which the caller owns and
 * closes with TcpClose. A server opens, binds, listens and accepts; a client resolves the host,
 * opens a socket and connects. The read and write calls retry when a signal interrupts them, but
 * may move fewer bytes than asked, so a caller with more to send has to loop.
 */
#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int TcpOpenSocket() {
    // SOCK_CLOEXEC keeps the descriptor out of programs the process starts.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool TcpBindAny(int fd, uint16_t port) {
    const int on = 1;
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool TcpListen(int fd, int backlog) {
    return ::listen(fd, backlog) == 0;
}

int TcpAccept(int fd, std::string& peer) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // The accepted socket does not inherit close-on-exec from the listening one, so it is asked
    // for again.
    const int accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
    peer.clear();
    if (accepted < 0) return -1;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr) peer = text;
    return accepted;
}

bool TcpResolve(const std::string& host, uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        // getaddrinfo reports through its return value and need not set errno; this gives the
        // caller a cause when there is none.
        if (errno == 0) errno = EHOSTUNREACH;
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

bool TcpConnect(int fd, uint32_t address, uint16_t port, int timeoutMs) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = htons(port);
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking only for the connect, so that poll can bound the wait.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (!connected && errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, timeoutMs);
        // Stays ETIMEDOUT if poll runs out of time. Otherwise writability only means the attempt
        // has ended, and SO_ERROR tells how, with 0 for connected.
        int error = ETIMEDOUT;
        socklen_t size = sizeof error;
        if (ready > 0) ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        connected = error == 0;
        if (!connected) errno = error;
    }
    // Restoring the flags could overwrite the errno the caller is to report.
    const int saved = errno;
    ::fcntl(fd, F_SETFL, flags);
    errno = saved;
    return connected;
}

void TcpSetSendTimeout(int fd, int timeoutMs) {
    timeval limit{};
    // 2500 ms becomes 2 s and 500000 us. A timeout of 0 means no limit to the system.
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

ssize_t TcpRead(int fd, void* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::recv(fd, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t TcpWrite(int fd, const void* data, size_t size) {
    ssize_t n;
    do {
        n = ::send(fd, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t TcpWriteSome(int fd, const void* data, size_t size) {
    ssize_t n;
    do {
        // MSG_DONTWAIT applies to this call alone; the socket stays blocking for TcpRead and
        // TcpWrite.
        n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool TcpWaitWritable(int fd, int timeoutMs) {
    pollfd wait{fd, POLLOUT, 0};
    int n;
    do {
        n = ::poll(&wait, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (wait.revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TcpShutdown(int fd) {
    ::shutdown(fd, SHUT_RDWR);
}

int TcpClose(int fd) {
    return ::close(fd);
}
