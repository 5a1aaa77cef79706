/*
 * Reads the panel's listening address and builds the URL for it. Parsing fills a local copy, so
 * refused text leaves the caller's address untouched and a bare port keeps the default host.
 */
#include "sim/web/WebAddress.h"

#include <cctype>
#include <cstdlib>

namespace {

bool parsePort(const std::string& text, int& port) {
    // Five digits are enough for 65535 and keep strtol far from overflow.
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    }
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

bool ParseWebAddress(const std::string& text, WebAddress& address) {
    WebAddress parsed;
    std::string portText = text;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find("]:");
        // A close of 1 means empty brackets, as in "[]:80".
        if (close == std::string::npos || close == 1) return false;
        parsed.host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        parsed.host = text.substr(0, colon);
        // An IPv6 address needs its brackets: "::1:80" splits into "::1" and 80, and the colons
        // left in the host refuse it.
        if (parsed.host.empty() || parsed.host.find(':') != std::string::npos) return false;
        portText = text.substr(colon + 1);
    }
    if (!parsePort(portText, parsed.port)) return false;
    address = parsed;
    return true;
}

std::string WebUrl(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}
