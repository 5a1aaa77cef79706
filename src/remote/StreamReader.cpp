/*
 * Serves lines and exact byte counts from one buffer, which fill() reloads from the source when it
 * is used up. fill() waits in short slices and asks keepWaiting_ before each, so a stop is noticed
 * even while no bytes come.
 */
#include "remote/StreamReader.h"

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/TcpSocket.h"

namespace {

// Waits on the source are short, so that a cleared run flag is seen soon.

}  // namespace

ssize_t SocketSource::readSome(uint8_t* buffer, size_t size, int timeoutMs) {
    if (!clock_.waitReadable(fd_, timeoutMs)) return kNothingYet;
    return TcpRead(fd_, buffer, size);
}

ssize_t BufferSource::readSome(uint8_t* buffer, size_t size, int) {
    const size_t n = std::min(size, size_ - at_);
    if (n > 0) std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
}

bool StreamReader::fill() {
    // Callers come here only with the buffer used up, so restarting at 0 loses nothing.
    begin_ = end_ = 0;
    for (;;) {
        if (keepWaiting_ && !keepWaiting_()) {
            last_ = ReadEnd::kStopped;
            return false;
        }
        // Cleared so that an errno left by an earlier call is not taken for this read's.
        errno = 0;
        const ssize_t n = source_.readSome(buffer_, sizeof buffer_, kWaitSliceMs);
        if (n == ByteSource::kNothingYet) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : 0;
            last_ = ReadEnd::kFailed;
            return false;
        }
        end_ = static_cast<size_t>(n);
        return true;
    }
}

ReadEnd StreamReader::readLine(std::string& line, size_t maxChars) {
    line.clear();
    while (line.size() < maxChars) {
        // On a failed or stopped read, line keeps the characters received so far.
        if (begin_ == end_ && !fill()) return last_;
        const char c = static_cast<char>(buffer_[begin_++]);
        line.push_back(c);
        if (c == '\n') break;
    }
    return ReadEnd::kDone;
}

ReadEnd StreamReader::read(uint8_t* out, size_t size) {
    size_t have = 0;
    while (have < size) {
        if (begin_ == end_ && !fill()) return last_;
        // Takes what the buffer holds, at most what is still asked; a read larger than the buffer
        // goes round several times.
        const size_t n = std::min(size - have, end_ - begin_);
        if (out != nullptr) std::memcpy(out + have, buffer_ + begin_, n);
        begin_ += n;
        have += n;
    }
    return ReadEnd::kDone;
}
