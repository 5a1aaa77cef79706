// Any bytes as handshake lines, read as both ends read them: the server's request count and
// key, the client's response count and accept check.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzStation.h"
#include "remote/Handshake.h"
#include "remote/StreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Works& works = FuzzWorks();
    Log& log = *works.sys.log;
    BufferSource source(data, size);
    StreamReader reader(source, nullptr);
    ServerHandshake server;
    ClientHandshake client(AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="));
    std::string line;
    int lines = 0;
    while (reader.readLine(line, kHandshakeLineMax) == ReadEnd::kDone) {
        if (line.empty() || line.size() > kHandshakeLineMax) std::abort();
        ++lines;
        if (!server.complete()) server.line(log, line);
        client.line(log, line);
    }
    // Each line adds one at most (a prefix, or the empty line), and only lines count.
    if (server.count() < 0 || server.count() > lines) std::abort();
    if (server.key().size() > kHandshakeLineMax) std::abort();
    if (client.count() < -1 || client.count() > lines) std::abort();
    return 0;
}
