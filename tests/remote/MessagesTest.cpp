/*
 * Checks the link's messages in both directions: outgoing ones by their bytes, incoming ones by
 * their effect. For the outgoing ones a CapturedLink is put on a station, a sender is called, and
 * the drained stream is compared. For the incoming ones a built frame goes through the receiver
 * and one side's handlers, and the test then looks at the station's records, log or ports. Status
 * commands are also tried without a link, through statusCmd and dispStat. The link and port
 * helpers work on a station's Works, so they are declared after the station and go before it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bands/Bands.h"
#include "core/SetupRecord.h"
#include "faults/Faults.h"
#include "links/Cat.h"
#include "links/Serial.h"
#include "remote/RemoteBench.h"
#include "sim/SimPty.h"
#include "sim/trx/TrxFrames.h"
#include "support/TestStation.h"

namespace {

// Reads the first byte as the highest: 0x02 0x0A gives 2 * 256 + 10 = 522. Four bytes are the most
// a uint32_t can hold.
uint32_t bigEndian(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Each frame has the same 526 bytes: 4 of header, 2 of tag, 4 of total, 4 of offset and 512 of
// data. A total of 854 needs two of them, 1706 needs four.
TEST(Messages, SpectraTravelAsChunksOf512Bytes) {
    struct Case {
        int total;
        std::vector<uint32_t> offsets;
    } cases[] = {{854, {0, 512}}, {1706, {0, 512, 1024, 1536}}};
    for (const Case& c : cases) {
        TestStation station;
        CapturedLink link(station.works());
        std::vector<uint8_t> spectrum(static_cast<size_t>(c.total));
        for (int i = 0; i < c.total; ++i)
            spectrum[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
        sendWebSockSerSpectrFrame(station.works(), spectrum.data(), c.total);
        const auto frames = SplitFrames(station.works(), link.drain());
        // Has to stop the test on a mismatch, because the loop below uses the same index for
        // c.offsets.
        ASSERT_EQ(frames.size(), c.offsets.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t>& f = frames[i];
            ASSERT_EQ(f.size(), 526u);
            EXPECT_EQ(f[0], 0x82);
            // In a WebSocket header 126 says that the real length follows in two bytes. That
            // length leaves out the 4 header bytes, hence 522 for a frame of 526.
            EXPECT_EQ(f[1], 126);
            EXPECT_EQ(bigEndian(&f[2], 2), 522u);
            EXPECT_EQ(std::string(f.begin() + 4, f.begin() + 6), "SP");
            EXPECT_EQ(bigEndian(&f[6], 4), static_cast<uint32_t>(c.total));
            const uint32_t offset = bigEndian(&f[10], 4);
            EXPECT_EQ(offset, c.offsets[i]);
            // The last chunk is only partly filled: 854 - 512 leaves 342 bytes of data and 170 of
            // padding, 1706 - 1536 leaves 170 and 342.
            const size_t carried = std::min<size_t>(512, c.total - offset);
            EXPECT_TRUE(
                std::equal(f.begin() + 14, f.begin() + 14 + carried, spectrum.begin() + offset));
            // Past the total the last chunk carries zeros.
            EXPECT_TRUE(
                std::all_of(f.begin() + 14 + carried, f.end(), [](uint8_t b) { return b == 0; }));
        }
    }
}

// Plays a sender's frames into a second station one at a time, so that the plot can be looked at
// between two chunks.
TEST(Messages, ClientTakesTheSpectrumOnlyWithItsLastChunk) {
    TestStation sender;
    CapturedLink link(sender.works());
    std::vector<uint8_t> spectrum(1706, 192 + 20);  // +20 dB everywhere
    sendWebSockSerSpectrFrame(sender.works(), spectrum.data(), 1706);
    const auto frames = SplitFrames(sender.works(), link.drain());
    ASSERT_EQ(frames.size(), 4u);

    TestStation client;
    PlotRecord& plot = *client.works().plotData;
    // Shared by all the Deliver calls below. Without it each call would start with areas of its
    // own and the chunks would never come together.
    ChunkAreas areas;
    for (size_t i = 0; i < frames.size(); ++i) {
        Deliver(client.works(), Side::kClient, frames[i], &areas);
        if (i + 1 < frames.size()) {
            EXPECT_EQ(plot.spectrum[100], 0.0f) << "chunk " << i << " completed the transfer";
        }
    }
    // The byte sent was 212, which is 192 + 20, and the plot now holds the 20.
    EXPECT_EQ(plot.spectrum[100], 20.0f);
}

// Runs each command against known settings and checks all three values, so a command that changes
// one too many fails as well. The number after ORVOFD is read past leading spaces and up to the
// first other character: "  -12x" gives -12, and no digits give 0. ORVOFT01 and ORVOFT02 raise a
// Divide of 1 to 2, while ORVOFT01 leaves a 5 alone.
TEST(Messages, DispStatCommands) {
    struct Case {
        const char* command;
        int divideBefore;
        int divideAfter;
        char source;  // setup byte 47 after
        char wide;    // setup byte 48 after
    } cases[] = {
        {"ORVOFD7", 3, 7, '0', '0'},
        {"ORVOFD", 3, 0, '0', '0'},
        {"ORVOFD  -12x", 3, -12, '0', '0'},
        {"ORVOFT01", 5, 5, '1', '0'},
        {"ORVOFT01", 1, 2, '1', '0'},
        {"ORVOFT02", 1, 2, '1', '1'},
        {"ORVOTU2", 4, 4, '0', '0'},
        {"14 MHz  001.0 0050W", 4, 4, '0', '0'},  // a peer's status record: nothing
    };
    for (const Case& c : cases) {
        TestStation station;
        Works& works = station.works();
        // Both start at '0', so a '1' found afterwards can only come from the command.
        works.setup->set(setup_pos::SpectrumSource, '0');
        works.setup->set(setup_pos::Enable1600, '0');
        works.Divide = c.divideBefore;
        works.statusCmd.set(c.command);
        dispStat(works);
        EXPECT_EQ(works.Divide, c.divideAfter) << c.command;
        EXPECT_EQ(works.setup->at(setup_pos::SpectrumSource), c.source) << c.command;
        EXPECT_EQ(works.setup->at(setup_pos::Enable1600), c.wide) << c.command;
        // The command is logged even when it changes nothing, as with the status record.
        EXPECT_TRUE(station.log().hasProgress(std::string("BUFFER Wsocket : ") + c.command + "\n"));
        EXPECT_TRUE(station.shell().commands().empty()) << c.command;
    }
}

// Starts from '1' so that the change back to '0' can be seen. The shell list is compared whole
// after both commands, which also shows that ZADERO00 ran nothing.
TEST(Messages, DispStatSourceBackToTheTransceiverAndReboot) {
    TestStation station;
    Works& works = station.works();
    works.setup->set(setup_pos::SpectrumSource, '1');
    works.statusCmd.set("ZADERO00");
    dispStat(works);
    EXPECT_EQ(works.setup->at(setup_pos::SpectrumSource), '0');
    works.statusCmd.set("ORVORB");
    dispStat(works);
    EXPECT_EQ(station.shell().commands(), std::vector<std::string>{"reboot"});
}

// The same command as above, but arriving as an "ST" frame. A new station for each side puts
// Divide back to 3, so the second 9 is not left over from the first.
TEST(Messages, StatusMessageReachesDispStatOnBothSides) {
    for (Side side : {Side::kServer, Side::kClient}) {
        TestStation station;
        station.works().Divide = 3;
        Deliver(station.works(), side, ShortMessage("ST", "ORVOFD9"));
        EXPECT_EQ(station.works().Divide, 9);
    }
}

// The CAT bridge's port, held as the bridge holds it, with the test at the far end.
struct HeldCatPort {
    // The pty is opened first because its device path exists only then. catFD repeats the port's
    // descriptor, so the two have to be set together.
    explicit HeldCatPort(Works& works) : works(works) {
        pty.open();
        works.catBridge.port.open(pty.devicePath());
        works.catFD = works.catBridge.port.fd();
    }
    // Closes the port while the pty is still there, since members go only after this body. catFD
    // returns to 0, the value a station has before any port is opened.
    ~HeldCatPort() {
        works.catBridge.port.close();
        works.catFD = 0;
    }
    std::string received() {
        uint8_t buffer[512];
        const size_t n = pty.read(buffer, sizeof buffer, 500);
        return std::string(buffer, buffer + n);
    }
    Works& works;
    SimPty pty;
};

// Comparing the whole text shows that neither the frame header, nor the tag, nor a closing zero
// gets onto the port.
TEST(Messages, CatMessageWritesExactlyItsBodyToTheCatPort) {
    for (Side side : {Side::kServer, Side::kClient}) {
        TestStation station;
        HeldCatPort port(station.works());
        Deliver(station.works(), side, ShortMessage("CA", "FA14;"));
        EXPECT_EQ(port.received(), "FA14;");
    }
}

// A port never opened has descriptor 0, which is also the process's standard input. The test puts
// a pipe there for the time of the delivery, so a stray write to 0 would turn up in the pipe.
TEST(Messages, BodiesForAPortNeverOpenedAreDropped) {
    struct Case {
        const char* tag;
        Side side;
    } cases[] = {
        {"CA", Side::kServer}, {"SC", Side::kServer}, {"PA", Side::kServer}, {"CA", Side::kClient}};
    for (const Case& c : cases) {
        TestStation station;
        ASSERT_EQ(station.works().catFD, 0);
        ASSERT_EQ(station.works().serFD, 0);
        station.works().setup->set(setup_pos::EnableCAT, '1');
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Keeps the real standard input, to be put back before anything is checked.
        const int saved = ::dup(0);
        ::dup2(fds[1], 0);  // descriptor 0 now writes into the pipe
        Deliver(station.works(), c.side, ShortMessage(c.tag, "FA;"));
        ::dup2(saved, 0);
        ::close(saved);
        ::close(fds[1]);
        char buffer[16];
        // Both write ends are closed by now, so an empty pipe gives end of file, 0, at once. With
        // one still open this read would wait forever.
        EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 0) << c.tag << " reached descriptor 0";
        ::close(fds[0]);
        // Nothing failed either: the link stays and the bridge is not ended.
        EXPECT_FALSE(station.log().hasSystem(kLogInfo, "TCP read Error 7a 0")) << c.tag;
        EXPECT_EQ(station.works().setup->at(setup_pos::EnableCAT), '1') << c.tag;
    }
}

// An empty body is nothing to write: the port, the bridge and the link all stay.
TEST(Messages, EmptyBodiesKeepTheLinkAndTheCatBridge) {
    // The loop covers both ports: each is really open here, unlike in the case above, so only the
    // empty body can be the reason that nothing is written.
    for (const char* tag : {"CA", "SC", "PA"}) {
        TestStation station;
        Works& works = station.works();
        HeldCatPort cat(works);
        works.catBridge.status_cat = 1;
        works.setup->set(setup_pos::EnableCAT, '1');
        SimPty serial;
        serial.open();
        SerialPort port;
        ASSERT_TRUE(port.open(serial.devicePath()));
        HoldTrxPort(works, std::move(port));  // as the running link holds it

        // Has a name of its own because the source below is given only a pointer and a size.
        const std::vector<uint8_t> bytes = ShortMessage(tag, "");
        BufferSource source(bytes.data(), bytes.size());
        StreamReader reader(source, nullptr);
        FrameReceiver receiver(FrameReceiver::CapacityFor(works));
        Frame frame;
        ASSERT_EQ(receiver.receive(works, reader, Side::kServer, frame), Received::kFrame);
        ChunkAreas areas;
        // The handler is called directly, since Deliver does not pass on its result, and the
        // result is what says whether the link is kept.
        EXPECT_EQ(HandleServerMessage(works, frame, areas), Handled::kKeep) << tag;
        EXPECT_EQ(works.setup->at(setup_pos::EnableCAT), '1') << tag;
        EXPECT_TRUE(works.catBridge.port.isOpen()) << tag;
        EXPECT_EQ(ExistError(works, kFaultRemoteCat), 0) << tag;
        EXPECT_TRUE(works.trxPort.port.isOpen()) << tag;
        // Lets go of the port before the pty behind it goes out of scope at the end of this round.
        ReleaseTrxPort(works);
    }
}

// Takes a frequency the whole way: radio to body, body to "PA" frame, frame to the client's
// record, and back out through getParameters. The body is turned into a string by its range, so
// zero bytes inside it do not cut it short.
TEST(Messages, ParameterMessageOf31BytesReachesTheRecord) {
    TestStation station;
    TrxRadio radio;
    radio.freqA = 7'074'000;
    const std::vector<uint8_t> body = TrxParameterBody(radio, 0);
    ASSERT_EQ(body.size(), 31u);
    Deliver(station.works(), Side::kClient,
            ShortMessage("PA", std::string(body.begin(), body.end())));
    TrxParams params{};
    getParameters(params, station.works());
    EXPECT_EQ(params.freqActive, 7'074'000);
}

// The 82 in the log is the frame's first byte in hex, the mark of a binary frame, and not the
// unknown tag.
TEST(Messages, UnknownTagIsReportedWithItsKind) {
    for (Side side : {Side::kServer, Side::kClient}) {
        TestStation station;
        Deliver(station.works(), side, ShortMessage("ZZ", "x"));
        EXPECT_TRUE(station.log().hasSystem(kLogError, "wrong message type: 82"));
    }
}

TEST(Messages, ClientReportsAShortTextFrame) {
    TestStation station;
    // Five bytes of text and the six in front of them.
    std::vector<uint8_t> frame(11);
    BuildText(frame.data(), reinterpret_cast<const uint8_t*>("hello"), 5);
    Deliver(station.works(), Side::kClient, frame);
    EXPECT_TRUE(station.log().hasSystem(kLogError, "wrong message type: 81"));
}

// The message is 200 bytes, 199 letters and the closing ';'. A frame of at most 127 bytes has room
// for 123 after its header and tag, so two are needed.
TEST(Messages, LongCatMessageGoesAsSeveralInOrder) {
    TestStation station;
    CapturedLink link(station.works());
    std::string message(199, 'x');
    // Running through the alphabet makes a lost or repeated letter show in the joined text.
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<char>('A' + i % 26);
    message += ';';
    sendWebSockCatFrame(station.works(), reinterpret_cast<const uint8_t*>(message.data()),
                        static_cast<int>(message.size()));
    const auto frames = SplitFrames(station.works(), link.drain());
    ASSERT_EQ(frames.size(), 2u);
    std::string joined;
    for (const auto& f : frames) {
        EXPECT_EQ(std::string(f.begin() + 2, f.begin() + 4), "CA");
        EXPECT_LE(f.size(), 127u);
        joined += std::string(f.begin() + 4, f.end());
    }
    EXPECT_EQ(joined, message);
}

// The status frame's length 9 is the tag and 7 characters. The event's 12 is "XY" and two numbers
// of five digits, so the 12 is filled up to 00012 and 34567 stands as it is.
TEST(Messages, ShortMessagesLayout) {
    TestStation station;
    CapturedLink link(station.works());
    sendWebSockStatusFrame(station.works(), "ORVOTU2", 7);
    sendWebSockEventFrame(station.works(), 12, 34567);
    const std::vector<uint8_t> bytes = link.drain();
    const std::vector<uint8_t> expected = {0x82, 9,    'S', 'T', 'O', 'R', 'V', 'O', 'T', 'U',
                                           '2',  0x81, 12,  0,   0,   0,   0,   'X', 'Y', '0',
                                           '0',  '0',  '1', '2', '3', '4', '5', '6', '7'};
    EXPECT_EQ(bytes, expected);
}

TEST(Messages, NothingIsSentWithoutALoggedInPeer) {
    TestStation station;
    CapturedLink link(station.works());
    // Set after the link is up: socket and writer are still there, so the flag alone must hold the
    // senders back.
    station.works().wsConnected = 0;
    sendWebSockStatusFrame(station.works(), "x", 1);
    std::vector<uint8_t> spectrum(854, 1);
    sendWebSockSerSpectrFrame(station.works(), spectrum.data(), 854);
    EXPECT_TRUE(link.drain().empty());
}

}  // namespace
