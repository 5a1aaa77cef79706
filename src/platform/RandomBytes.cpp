/*
 * Fills a buffer from the random device, reading on after short reads; on failure the result tells
 * how many bytes did arrive.
 */
#include "platform/RandomBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

RandomRead ReadRandomBytes(uint8_t* out, size_t count) {
    RandomRead result;
    UniqueFd source(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    if (!source.valid()) {
        result.error = errno;
        return result;
    }
    result.opened = true;
    size_t have = 0;
    while (have < count) {
        const ssize_t n = ::read(source.get(), out + have, count - have);
        // A signal before any byte arrived is no failure, so the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of input sets no errno, so it shows only as a short byte count.
            result.error = n < 0 ? errno : 0;
            break;
        }
        have += static_cast<size_t>(n);
    }
    result.bytes = static_cast<int>(have);
    return result;
}
