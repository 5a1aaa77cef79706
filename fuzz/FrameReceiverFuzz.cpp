// Any byte stream after the handshake, on either side: frames are received into a buffer of
// the default size and handed to the message handlers; nothing may reach past the buffer.
#include <cstdint>
#include <cstdlib>

#include "FuzzStation.h"
#include "remote/Frames.h"
#include "remote/Messages.h"
#include "remote/StreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Works& works = FuzzWorks();
    static_cast<ScriptedShell&>(*works.sys.shell).clear();
    const Side side = data[0] & 1 ? Side::kServer : Side::kClient;
    BufferSource source(data + 1, size - 1);
    StreamReader reader(source, nullptr);
    works.audioFrames = 480;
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
        if (side == Side::kServer) {
            if (!frame.text()) HandleServerMessage(works, frame, areas);
        } else {
            HandleClientMessage(works, frame, areas);
        }
    }
    return 0;
}
