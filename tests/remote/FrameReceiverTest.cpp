/*
 * Feeds hand-built byte sequences through a reader into the frame receiver and checks what comes
 * out: result codes, payload bytes and logged lines. A buffer in memory stands for the connection,
 * so its last byte acts as the peer's close and the tests need no sockets or threads. The shared
 * loop calls the receiver until it reports a drop or a stop, which lets one sequence hold several
 * frames and shows whether the receiver stays aligned between them. The cases cover the 7-bit,
 * 16-bit and 32-bit length forms, on the server's side, the client's or both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/Frames.h"
#include "remote/StreamReader.h"
#include "support/TestStation.h"

namespace {

// There is one result for each receive call but a payload only for kFrame, so the indexes part
// after a discarded frame: results[1] can then belong to payloads[0].
struct Outcome {
    std::vector<Received> results;
    std::vector<std::vector<uint8_t>> payloads;
};

// Receives every frame of bytes on one side, as the receiving threads do.
Outcome receiveAll(TestStation& station, const std::vector<uint8_t>& bytes, Side side,
                   size_t capacity = kBaseReceiveBuffer) {
    BufferSource source(bytes.data(), bytes.size());
    StreamReader reader(source, nullptr);
    FrameReceiver receiver(capacity);
    Outcome outcome;
    for (;;) {
        // The payload is copied into the outcome before the next receive, so the checks do not
        // depend on how long the receiver's pointer stays good.
        Frame frame;
        const Received got = receiver.receive(station.works(), reader, side, frame);
        outcome.results.push_back(got);
        if (got == Received::kFrame) {
            outcome.payloads.emplace_back(frame.payload, frame.payload + frame.payloadSize);
            // What follows the payload in the buffer is zero, for the text handling.
            EXPECT_EQ(frame.payload[frame.payloadSize], 0);
        }
        // kDiscarded goes round again, because the connection survives it. Running out of bytes
        // ends in kDrop, so a good sequence has a drop at its back too; the tests therefore look
        // at the first results.
        if (got == Received::kDrop || got == Received::kStopped) return outcome;
    }
}

// Taking int lets a list mix hex values, lengths and characters without narrowing errors; each
// value must fit in a byte, or its upper bits are cut off.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// Builds a binary frame with a two-byte length, high byte first: 1926 is 0x0786 and goes out as
// 0x07, 0x86. The payload size counts the two tag bytes but not the four header bytes, so it must
// lie between 2 and 65535.
std::vector<uint8_t> sixteenBit(const char* tag, size_t payload) {
    std::vector<uint8_t> frame(payload + 4, 0x55);
    frame[0] = kFrameBinary;
    frame[1] = kLength16;
    frame[2] = static_cast<uint8_t>(payload >> 8);
    frame[3] = static_cast<uint8_t>(payload);
    frame[4] = static_cast<uint8_t>(tag[0]);
    frame[5] = static_cast<uint8_t>(tag[1]);
    return frame;
}

// The four key bytes stand between the length and the text, 2 + 4 + 5 = 11 bytes, although the
// length byte is a plain 5 with no mask bit. The key repeats every four bytes, so the fifth
// character meets the first key byte again: 'o' is 0x6F, and 0x6F ^ 1 = 0x6E is sent.
TEST(FrameReceiver, ElevenByteTextFrameIsUnmaskedWithItsKey) {
    TestStation station;
    const std::vector<uint8_t> clear = bytesOf({0x81, 5, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'});
    ASSERT_EQ(clear.size(), 11u);
    std::vector<uint8_t> keyed = bytesOf({0x81, 5, 1, 2, 3, 4});
    const char* text = "hello";
    const int key[] = {1, 2, 3, 4, 1};
    for (int i = 0; i < 5; ++i)
        keyed.push_back(static_cast<uint8_t>(text[i] ^ key[i]));
    for (const auto& frame : {clear, keyed}) {
        const Outcome got = receiveAll(station, frame, Side::kServer);
        ASSERT_EQ(got.results.front(), Received::kFrame);
        EXPECT_EQ(std::string(got.payloads[0].begin(), got.payloads[0].end()), "hello");
    }
}

// The log line reports the raw length byte, 126, not the 10 that the two extended length bytes
// announce.
TEST(FrameReceiver, TextFrameInTheSixteenBitFormDropsTheServersConnection) {
    TestStation station;
    std::vector<uint8_t> frame = sixteenBit("ab", 10);
    frame[0] = kFrameText;
    const Outcome got = receiveAll(station, frame, Side::kServer);
    EXPECT_EQ(got.results.front(), Received::kDrop);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "wrong message length: is 126 instead of 8"));
}

// An empty frame is its two header bytes alone. If the receiver read a tag regardless, it would
// swallow the next frame's 0x82 and 4 and take 'S' for a header.
TEST(FrameReceiver, BinaryFrameOfLengthZeroLeavesTheNextFrameWhole) {
    TestStation station;
    std::vector<uint8_t> bytes = bytesOf({0x82, 0, 0x82, 4, 'S', 'T', 'o', 'k'});
    const Outcome got = receiveAll(station, bytes, Side::kClient);
    ASSERT_GE(got.payloads.size(), 2u);
    EXPECT_TRUE(got.payloads[0].empty());
    EXPECT_EQ(std::string(got.payloads[1].begin(), got.payloads[1].end()), "STok");
}

// The digit in each line tells where the bytes ran out: 1 in the header, 3, 4 and 5 in the payload
// of the short, 16-bit and 32-bit forms. A second line, 2 or 6, follows as the receive gives up.
// The letter is small on the server's side and capital on the client's.
TEST(FrameReceiver, PeerClosingMidFrame) {
    struct Case {
        std::vector<uint8_t> bytes;
        Side side;
        std::vector<std::string> lines;
    } cases[] = {
        {bytesOf({0x82, 10, 'C', 'A', 'x'}),
         Side::kServer,
         {"TCP read Error 3a 0", "TCP read Error 6a 0"}},
        {bytesOf({0x82, 10, 'C', 'A', 'x'}),
         Side::kClient,
         {"TCP read Error 3A 0", "TCP read Error 6A 0"}},
        {bytesOf({0x82, 126, 2, 0, 'S', 'O'}),
         Side::kServer,
         {"TCP read Error 4a 0", "TCP read Error 6a 0"}},
        {bytesOf({0x82, 127, 0, 0}), Side::kServer, {"TCP read Error 1a 0", "TCP read Error 6a 0"}},
        {bytesOf({0x82, 127, 0, 0, 1, 0, 'S'}),
         Side::kServer,
         {"TCP read Error 5a 0", "TCP read Error 6a 0"}},
        {bytesOf({0x82}), Side::kServer, {"TCP read Error 1a 0", "TCP read Error 2a 0"}},
    };
    for (const Case& c : cases) {
        TestStation station;
        const Outcome got = receiveAll(station, c.bytes, c.side);
        EXPECT_EQ(got.results.back(), Received::kDrop);
        std::vector<std::string> lines;
        for (const auto& line : station.log().systemLines())
            lines.push_back(line.text);
        // The whole list is compared, so an extra line or another order fails as well; the fresh
        // station per case keeps the logs apart.
        EXPECT_EQ(lines, c.lines);
    }
}

// The frame fills the capacity exactly: 1926 payload bytes and 4 of header make 1930. The odd last
// byte shows that the end was not cut off, and receiveAll also reads the zero behind it, so there
// must be room for that too.
TEST(FrameReceiver, RawAudioFrameOfTheDefaultSettingsArrivesWhole) {
    TestStation station;
    station.works().audioFrames = 480;  // Multiplier 2
    const size_t capacity = FrameReceiver::CapacityFor(station.works());
    std::vector<uint8_t> frame = sixteenBit("SO", 1926);
    ASSERT_EQ(frame.size(), 1930u);
    frame.back() = 0x77;
    const Outcome got = receiveAll(station, frame, Side::kClient, capacity);
    ASSERT_EQ(got.results.front(), Received::kFrame);
    EXPECT_EQ(got.payloads[0].size(), 1926u);
    EXPECT_EQ(got.payloads[0].back(), 0x77);
}

// The 60,000 payload bytes must be read off the stream even though they are not kept; otherwise
// the next header would be taken from the 0x55 filler. The logged size includes the header, hence
// 60004.
TEST(FrameReceiver, FrameLargerThanTheBufferIsReadAndDiscarded) {
    TestStation station;
    std::vector<uint8_t> bytes = sixteenBit("SO", 60'000);
    const std::vector<uint8_t> next = bytesOf({0x82, 4, 'S', 'T', 'o', 'k'});
    bytes.insert(bytes.end(), next.begin(), next.end());
    const Outcome got = receiveAll(station, bytes, Side::kServer, 1930);
    ASSERT_GE(got.results.size(), 2u);
    EXPECT_EQ(got.results[0], Received::kDiscarded);
    EXPECT_EQ(got.results[1], Received::kFrame);
    EXPECT_EQ(std::string(got.payloads[0].begin(), got.payloads[0].end()), "STok");
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "frame of 60004 bytes discarded: larger than the 1930-byte buffer"));
}

// Nothing on the link is larger than the 16-bit form carries: a larger announced frame means
// the framing is lost, and the connection ends at once rather than reading gigabytes. On the
// 32-bit board the lengths near the top must not wrap below the buffer size either.
TEST(FrameReceiver, FrameLargerThanAnyOfTheLinkEndsTheConnection) {
    // Adding the 4 header bytes in 32 bits would wrap the first four lengths to 3, 2, 1 and 0, all
    // below the 1930-byte buffer. The last, 65536, is the first length the 16-bit form cannot
    // carry.
    const uint32_t lengths[] = {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu, 0xFFFFFFFCu,
                                0xFFFFFFFBu, 0x80000000u, 0x10000u};
    for (const Side side : {Side::kServer, Side::kClient}) {
        for (const uint32_t m : lengths) {
            TestStation station;
            std::vector<uint8_t> bytes(200'000, 0xEE);
            bytes[0] = kFrameBinary;
            bytes[1] = 127;
            for (int i = 0; i < 4; ++i)
                bytes[2 + i] = static_cast<uint8_t>(m >> (24 - 8 * i));
            BufferSource source(bytes.data(), bytes.size());
            StreamReader reader(source, nullptr);
            FrameReceiver receiver(1930);
            Frame frame;
            EXPECT_EQ(receiver.receive(station.works(), reader, side, frame), Received::kDrop) << m;
            // The sum is widened to 64 bits so that the expected text does not wrap itself:
            // 0xFFFFFFFF gives 4294967299.
            const std::string line = "frame of " + std::to_string(uint64_t{m} + 4) +
                                     " bytes announced: larger than any frame of the link, "
                                     "connection dropped";
            EXPECT_TRUE(station.log().hasSystem(kLogError, line)) << line;
            // Dropped at once: the peer's next bytes were never read.
            uint8_t after = 0;
            EXPECT_EQ(reader.read(&after, 1), ReadEnd::kDone);
            EXPECT_EQ(after, 0xEE);
        }
    }
}

// The default 480 audio frames fit 480 * 4 + 10 = 1930. By the same sum 240 would need 970, which
// is raised to the floor of 1024, and a million is held at the largest frame of the 16-bit form.
TEST(FrameReceiver, BufferSizeFollowsTheAudioPacket) {
    TestStation station;
    struct Case {
        int audioFrames;
        size_t capacity;
    } cases[] = {{480, 1930}, {240, 1024}, {0, 1024}, {1'000'000, kLargest16BitFrame}};
    for (const Case& c : cases) {
        station.works().audioFrames = c.audioFrames;
        EXPECT_EQ(FrameReceiver::CapacityFor(station.works()), c.capacity) << c.audioFrames;
    }
}

}  // namespace
