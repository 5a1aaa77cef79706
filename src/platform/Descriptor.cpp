/*
 * Repeats a write that a signal interrupted; short counts and other errors go back as they are.
 */
#include "platform/Descriptor.h"

#include <unistd.h>

#include <cerrno>

ssize_t WriteDescriptor(int fd, const void* data, size_t size) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}
