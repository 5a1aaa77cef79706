#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/Frames.h"
#include "remote/Handshake.h"

// A free TCP port on loopback (the kernel's pick, released again at once).
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The test's own end of a connection to a server on loopback, speaking the link by hand.
// Every wait is bounded; the socket is closed when the peer goes.
class LoopbackPeer {
  public:
    ~LoopbackPeer() { close(); }

    // Connects, retrying for up to timeoutMs while the server is not yet listening.
    bool connect(int port, int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            close();
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(port));
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                return true;
            ::usleep(50'000);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool send(const std::vector<uint8_t>& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    bool send(const std::string& text) {
        return send(std::vector<uint8_t>(text.begin(), text.end()));
    }

    // The request, then the response up to its empty line; true when the response came.
    bool handshake(const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==") {
        std::string request;
        for (int i = 0; i < kClientRequestWrites; ++i)
            request += ClientRequestWrite(i, "127.0.0.1", 0, key);
        if (!send(request)) return false;
        std::string response;
        while (response.find("\r\n\r\n") == std::string::npos) {
            uint8_t byte = 0;
            if (read(&byte, 1, 10000) != 1) return false;
            response.push_back(static_cast<char>(byte));
        }
        return response.find("Sec-WebSocket-Accept: " + AcceptValue(key) + "\r\n") !=
               std::string::npos;
    }
    bool login(const std::string& phrase) {
        std::vector<uint8_t> frame(phrase.size() + 6);
        BuildText(frame.data(), reinterpret_cast<const uint8_t*>(phrase.data()), phrase.size());
        return send(frame);
    }

    // Reads up to size bytes within timeoutMs: bytes read, 0 at the end of the stream, -1 when
    // nothing came.
    ssize_t read(uint8_t* buffer, size_t size, int timeoutMs) {
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0) return -1;
        return ::recv(fd_, buffer, size, 0);
    }
    // Everything until the server closes, or until timeoutMs pass.
    std::vector<uint8_t> readUntilClosed(int timeoutMs) {
        std::vector<uint8_t> bytes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            uint8_t chunk[4096];
            const ssize_t n = read(chunk, sizeof chunk, 100);
            if (n == 0) return bytes;
            if (n > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }
    // One short binary frame, or an empty vector when none came in time.
    std::vector<uint8_t> readShortFrame(int timeoutMs) {
        uint8_t head[2];
        if (!readExactly(head, 2, timeoutMs)) return {};
        std::vector<uint8_t> frame(head, head + 2);
        frame.resize(2u + head[1]);
        if (!readExactly(frame.data() + 2, head[1], timeoutMs)) return {};
        return frame;
    }

  private:
    bool readExactly(uint8_t* out, size_t size, int timeoutMs) {
        for (size_t have = 0; have < size;) {
            const ssize_t n = read(out + have, size - have, timeoutMs);
            if (n <= 0) return false;
            have += static_cast<size_t>(n);
        }
        return true;
    }

    int fd_ = -1;
};
