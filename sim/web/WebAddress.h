#pragma once

#include <string>

// Where the browser panel listens: "PORT" or "ADDR:PORT" ("[ADDR]:PORT" for an IPv6 address).
// Without an address it takes the loopback one, so that nothing outside this computer reaches
// the simulator unless asked for. Port 0 takes any free port.
struct WebAddress {
    std::string host = "127.0.0.1";
    int port = 8080;
};

// False for an empty address, a port outside 0..65535 or trailing text.
bool ParseWebAddress(const std::string& text, WebAddress& address);

// The address a browser opens, e.g. "http://127.0.0.1:8080/".
std::string WebUrl(const std::string& host, int port);
