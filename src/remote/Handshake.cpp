/*
 * Produces and checks the two halves of a WebSocket upgrade. The client makes a key, sends it in
 * its request writes and keeps the accept value computed from it; on the server, ServerHandshake
 * picks the key out of the request lines, and the answer is built from ServerResponseLine.
 * ClientHandshake then goes through that answer. Both classes follow progress with a counter that
 * grows for each recognised line and each empty one, not with a parsed header list.
 */
#include "remote/Handshake.h"

#include <glib.h>
#include <openssl/sha.h>

#include <cstdio>
#include <memory>

#include "platform/Log.h"
#include "platform/RandomBytes.h"

namespace {

constexpr const char* kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr int kKeyBytes = 16;

// A request with all seven plus its empty line brings the count to 8. ClientRequestWrite sends no
// protocol line, so its six lines reach 8 through two empty ones.
constexpr const char* kRequestPrefixes[] = {
    "GET ",
    "Host: ",
    "Sec-WebSocket-Version: ",
    "Sec-WebSocket-Protocol: ",
    "Sec-WebSocket-Key: ",
    "Connection: keep-alive, Upgrade",
    "Upgrade: websocket",
};
constexpr const char* kKeyPrefix = "Sec-WebSocket-Key: ";

// All five and the empty line after them make 6, the first count above the limit in done().
constexpr const char* kResponsePrefixes[] = {
    "HTTP/1.1 101 Switching Protocols",
    "Upgrade: websocket",
    "Connection: Upgrade",
    "Sec-WebSocket-Accept:",
    "Sec-WebSocket-Protocol: chat",
};
constexpr const char* kAcceptPrefix = "Sec-WebSocket-Accept: ";

// GLib allocates the encoded text, so it must go back through g_free, not delete.
struct GFreer {
    void operator()(gchar* text) const { g_free(text); }
};

std::string Base64(const unsigned char* bytes, size_t size) {
    std::unique_ptr<gchar, GFreer> text(g_base64_encode(bytes, size));
    return text ? std::string(text.get()) : std::string();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// A complete line is one that ends with its line feed; anything else is not looked at.
bool completeLine(std::string_view line) {
    return !line.empty() && line.back() == '\n';
}

void logReceived(Log& log, std::string_view line) {
    LogPrintf(log, kLogInfo, "Received %d bytes %.*s", static_cast<int>(line.size()),
              static_cast<int>(line.size()), line.data());
}

}  // namespace

// The key is hashed as the Base64 text it arrived in, not decoded to its 16 bytes first.
std::string AcceptValue(std::string_view key) {
    std::string text(key);
    text += kGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Base64(digest, sizeof digest);
}

std::string MakeClientKey(Log& log) {
    uint8_t bytes[kKeyBytes] = {};
    const RandomRead read = ReadRandomBytes(bytes, sizeof bytes);
    if (!read.opened) {
        LogPrintf(log, kLogError, "/dev/urandom error %d", read.error);
        return {};
    }
    // A short read is refused too, so a key never goes out padded with the zeros of the array.
    if (read.bytes != kKeyBytes) {
        LogPrintf(log, kLogError, "/dev/urandom read %d instead of 16, error=%d", read.bytes,
                  read.error);
        return {};
    }
    return Base64(bytes, sizeof bytes);
}

std::string ClientRequestWrite(int index, const std::string& host, int port,
                               const std::string& key) {
    switch (index) {
        case 0:
            return "GET /chat HTTP/1.1\r\n";
        case 1: {
            char line[160];
            std::snprintf(line, sizeof line, "Host: %s:%d\r\n", host.c_str(), port);
            return line;
        }
        case 2:
            return "Upgrade: websocket\r\n";
        case 3:
            return "Connection: keep-alive, Upgrade\r\n";
        case 4:
            return "Sec-WebSocket-Key: " + key + "\r\n";
        default:
            // The first line end closes the version line; the other two are the empty lines the
            // server's count needs.
            return "Sec-WebSocket-Version: 13\r\n\r\n\r\n";
    }
}

std::string ServerResponseLine(int index, const std::string& accept) {
    switch (index) {
        case 0:
            return "HTTP/1.1 101 Switching Protocols";
        case 1:
            return "Upgrade: websocket";
        case 2:
            return "Connection: Upgrade";
        case 3:
            return "Sec-WebSocket-Accept: " + accept;
        default:
            return "Sec-WebSocket-Protocol: chat";
    }
}

std::string TrimmedHandshakeValue(Log& log, std::string_view rest) {
    std::string value(rest);
    LogPrintf(log, kLogInfo, "Caught key %s", value.c_str());
    // "abc\r\n" becomes "abc"; the emptiness test comes before back(), which needs at least one
    // character.
    for (int i = 0; i < 2 && !value.empty() && (value.back() == '\r' || value.back() == '\n');
         ++i) {
        value.pop_back();
    }
    LogPrintf(log, kLogInfo, "Caught key %s", value.c_str());
    return value;
}

void ServerHandshake::line(Log& log, std::string_view line) {
    if (!completeLine(line)) return;
    logReceived(log, line);
    for (const char* prefix : kRequestPrefixes) {
        if (!startsWith(line, prefix)) continue;
        ++count_;
        LogPrintf(log, kLogInfo, "Caught %s go to status %d/%d\n", prefix, count_, kCountTarget);
        if (std::string_view(prefix) == kKeyPrefix)
            key_ = TrimmedHandshakeValue(log, line.substr(std::string_view(kKeyPrefix).size()));
        break;
    }
    // An empty line is two characters with its line feed, or one without the carriage return.
    // Every prefix is longer, so no line counts twice.
    if (line.size() < 3) {
        ++count_;
        LogPrintf(log, kLogInfo, "status advanced %d", count_);
    }
}

void ClientHandshake::line(Log& log, std::string_view line) {
    // Lines after the end are ignored; otherwise an empty one would lift a count of -1 to 0 and
    // hide the wrong accept value.
    if (done() || !completeLine(line)) return;
    logReceived(log, line);
    for (const char* prefix : kResponsePrefixes) {
        if (!startsWith(line, prefix)) continue;
        ++count_;
        LogPrintf(log, kLogInfo, "Caught %s go to status %d/%d\n", prefix, count_, kCountTarget);
        break;
    }
    if (startsWith(line, kAcceptPrefix)) {
        const std::string received =
            TrimmedHandshakeValue(log, line.substr(std::string_view(kAcceptPrefix).size()));
        if (received == expected_) {
            LogPrintf(log, kLogError, "keys correct %s %s", expected_.c_str(), received.c_str());
        } else {
            LogPrintf(log, kLogError, "keys not correct %s %s", expected_.c_str(),
                      received.c_str());
            count_ = -1;
            return;
        }
    }
    if (line.size() < 3) {
        ++count_;
        LogPrintf(log, kLogInfo, "status advanced %d", count_);
    }
}
