#pragma once

#include <string>
#include <string_view>

class Log;

// The opening handshake of the remote link: the HTTP upgrade with its key and accept value.

constexpr int kHandshakeLineMax = 1023;  // characters of one handshake line

// SHA-1 of the key and the link's fixed GUID, in Base64 (28 characters).
std::string AcceptValue(std::string_view key);
// Base64 of 16 random bytes (24 characters); empty when the random source failed (logged).
std::string MakeClientKey(Log& log);
// The client's request writes, in order; the last one carries the two empty lines.
std::string ClientRequestWrite(int index, const std::string& host, int port,
                               const std::string& key);
constexpr int kClientRequestWrites = 6;
// The server's response lines without their line ends, in order; the empty line follows them.
std::string ServerResponseLine(int index, const std::string& accept);
constexpr int kServerResponseLines = 5;

// The key (or accept value) of a handshake line: the rest after the prefix, with up to two
// trailing carriage returns or line feeds removed; both steps are logged.
std::string TrimmedHandshakeValue(Log& log, std::string_view rest);

// The server's count of one request: every line it reads goes through line().
class ServerHandshake {
  public:
    static constexpr int kCountTarget = 7;  // shown in the log; the count completes at 8
    void line(Log& log, std::string_view line);
    bool complete() const { return count_ >= 8; }
    int count() const { return count_; }
    const std::string& key() const { return key_; }

  private:
    int count_ = 0;
    std::string key_;
};

// The client's count of the server's response, against the accept value of its own key.
class ClientHandshake {
  public:
    static constexpr int kCountTarget = 5;
    explicit ClientHandshake(std::string expectedAccept) : expected_(std::move(expectedAccept)) {}
    void line(Log& log, std::string_view line);
    // Reading stops on a wrong accept value (count -1) or once the count is above 5.
    bool done() const { return count_ == -1 || count_ > 5; }
    bool wrongAccept() const { return count_ == -1; }
    int count() const { return count_; }

  private:
    std::string expected_;
    int count_ = 0;
};
