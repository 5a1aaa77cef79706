#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// IPv4 stream sockets of the remote link. Every call leaves errno as the system set it, so
// that the caller can report the cause; none of them waits without a bound.

// A new socket, or -1.
int TcpOpenSocket();
// SO_REUSEADDR, then bound to every local address on port.
bool TcpBindAny(int fd, uint16_t port);
bool TcpListen(int fd, int backlog);
// The next waiting connection (call after the listening socket became readable), or -1;
// peer gets its dotted address, empty when it cannot be printed.
int TcpAccept(int fd, std::string& peer);
// The IPv4 address of a host name or dotted address, in network order; false when unknown.
bool TcpResolve(const std::string& host, uint32_t& address);
// Connects within timeoutMs; false with errno set when refused, unreachable or timed out.
bool TcpConnect(int fd, uint32_t address, uint16_t port, int timeoutMs);
// A send that stays blocked longer than this fails instead of holding its caller.
void TcpSetSendTimeout(int fd, int timeoutMs);
// One read: bytes read, 0 at the end of the stream, -1 on an error.
ssize_t TcpRead(int fd, void* buffer, size_t size);
// One write call; a closed peer gives -1 (EPIPE) rather than a signal.
ssize_t TcpWrite(int fd, const void* data, size_t size);
// One write that takes what the socket has room for now and never waits: bytes taken, or -1
// with errno EAGAIN when there is no room at all.
ssize_t TcpWriteSome(int fd, const void* data, size_t size);
// Waits at most timeoutMs for room to write (or a hang-up or an error); true when there is.
// A real wait, as the peer on the other end is real whatever clock the station runs on.
bool TcpWaitWritable(int fd, int timeoutMs);
// Ends both directions, so that a reader of the same socket on another thread wakes.
void TcpShutdown(int fd);
int TcpClose(int fd);
