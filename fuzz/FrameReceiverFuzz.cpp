// Any byte stream after the handshake, on either side: frames are received into a buffer of
// the default size and handed to the message handlers; nothing may reach past the buffer.
// The server's side logs in first, as its receiving thread does: binary frames before the
// login are not looked at, and the first text frame must carry the pass phrase (the seeds
// begin with it; a wrong one ends the input, as it ends the connection). The ports the
// handlers write to are open, the screen exists and playback takes packets, so every message
// reaches its work. The first byte chooses the side (bit 0) and raw or Opus audio (bit 1).
#include <cstdint>
#include <cstdlib>

#include "LinkFuzzStation.h"
#include "remote/Frames.h"
#include "remote/Login.h"
#include "remote/Messages.h"
#include "remote/StreamReader.h"

namespace {

// False when the frame ends the connection.
bool serverFrame(Works& works, const Frame& frame, ChunkAreas& areas, bool& pending) {
    if (pending) {
        if (!frame.text()) return true;
        pending = false;
        if (!PassPhraseMatches(works.wsPassPhrase.get(), frame.payload, frame.payloadSize))
            return false;
        works.wsConnected = 1;
        return true;
    }
    if (frame.text()) return true;  // an event: read and let be
    return HandleServerMessage(works, frame, areas) == Handled::kKeep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    LinkFuzzStation& station = LinkFuzzStation::instance();
    Works& works = station.begin((data[0] & 2) != 0);
    const Side side = data[0] & 1 ? Side::kServer : Side::kClient;
    // The client counts itself connected once it has sent its phrase.
    if (side == Side::kClient) works.wsConnected = 1;
    bool pending = side == Side::kServer;
    BufferSource source(data + 1, size - 1);
    StreamReader reader(source, nullptr);
    FrameReceiver receiver(FrameReceiver::CapacityFor(works));
    ChunkAreas areas;
    for (int frames = 0; frames < 10'000; ++frames) {
        Frame frame;
        const Received got = receiver.receive(works, reader, side, frame);
        if (got == Received::kDiscarded) continue;
        if (got != Received::kFrame) break;
        if (frame.size > receiver.capacity() || frame.payload < frame.bytes ||
            frame.payload + frame.payloadSize > frame.bytes + frame.size) {
            std::abort();
        }
        const bool kept = side == Side::kServer
                              ? serverFrame(works, frame, areas, pending)
                              : HandleClientMessage(works, frame, areas) == Handled::kKeep;
        if (!kept) break;
    }
    works.wsConnected = 0;
    station.drain();
    return 0;
}
