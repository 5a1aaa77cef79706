#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class Clock;

// Where the link's bytes come from: a socket on the unit, a byte buffer in the fuzz targets.
class ByteSource {
  public:
    static constexpr ssize_t kNothingYet = -2;
    virtual ~ByteSource() = default;
    // Waits at most timeoutMs: bytes read, 0 at the end of the stream, -1 on an error (errno
    // set), kNothingYet when nothing came in the time.
    virtual ssize_t readSome(uint8_t* buffer, size_t size, int timeoutMs) = 0;
};

// A connected socket, waited on through the station's clock.
class SocketSource : public ByteSource {
  public:
    SocketSource(int fd, Clock& clock) : fd_(fd), clock_(clock) {}
    ssize_t readSome(uint8_t* buffer, size_t size, int timeoutMs) override;

  private:
    int fd_;
    Clock& clock_;
};

// A fixed byte stream that ends after its last byte.
class BufferSource : public ByteSource {
  public:
    BufferSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ssize_t readSome(uint8_t* buffer, size_t size, int timeoutMs) override;

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// How a read ended.
enum class ReadEnd {
    kDone,     // all asked bytes are in
    kFailed,   // the last read returned 0 or less; error has its errno (0 at end of stream)
    kStopped,  // the reader's wait condition ended it (run flag, deadline)
};

// Buffered reads over a source: handshake lines first, then frames, from the same buffer so
// that no byte read ahead is lost between the two.
class StreamReader {
  public:
    // keepWaiting is asked between bounded waits; false ends the read as kStopped.
    StreamReader(ByteSource& source, std::function<bool()> keepWaiting)
        : source_(source), keepWaiting_(std::move(keepWaiting)) {}

    void setKeepWaiting(std::function<bool()> keepWaiting) {
        keepWaiting_ = std::move(keepWaiting);
    }
    // Up to maxChars characters, ending with the first line feed (which is kept), as fgets
    // reads: a line cut at maxChars comes back without its line feed.
    ReadEnd readLine(std::string& line, size_t maxChars);
    // Exactly size bytes into out; out may be null to skip them.
    ReadEnd read(uint8_t* out, size_t size);
    int error() const { return error_; }

  private:
    bool fill();  // false: the source failed or the wait ended; end_ says which

    ByteSource& source_;
    std::function<bool()> keepWaiting_;
    uint8_t buffer_[4096];
    size_t begin_ = 0, end_ = 0;
    ReadEnd last_ = ReadEnd::kDone;
    int error_ = 0;
};
