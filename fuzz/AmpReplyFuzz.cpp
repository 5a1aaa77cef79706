// Any bytes as an amplifier reply, framed as the link hands it over (text up to its first ';'):
// the decoder must never read outside the reply nor leave the readings out of their ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "amp/Decode.h"
#include "core/CommandQueue.h"
#include "support/TestStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestStation station;
    Works& works = station.works();
    std::string reply(reinterpret_cast<const char*>(data), size);
    reply = reply.substr(0, reply.find(';')) + ";";
    DecodeCatCmd(works, reply.c_str(), static_cast<int>(reply.size()) + 2);

    const float swr = works.swr;
    if (std::isnan(swr) || swr < 0.0f || swr > 100.0f) std::abort();
    if (works.antenna < 0 || works.antenna > 2) std::abort();

    int32_t command;
    while (TakeCmdLinear(works, command)) {
    }
    station.log().clear();
    return 0;
}
