#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "links/TrxBench.h"
#include "remote/Messages.h"
#include "remote/RemoteBench.h"

namespace {

// One message from the peer through the server's receive procedure and its handler.
Handled serverHandles(Works& works, const std::vector<uint8_t>& bytes) {
    BufferSource source(bytes.data(), bytes.size());
    StreamReader reader(source, nullptr);
    FrameReceiver receiver(FrameReceiver::CapacityFor(works));
    Frame frame;
    if (receiver.receive(works, reader, Side::kServer, frame) != Received::kFrame)
        return Handled::kDrop;
    ChunkAreas areas;
    return HandleServerMessage(works, frame, areas);
}

// While the link runs, the peer's bodies go to the transceiver, in the order they came.
TEST(TrxPortBodies, BodiesReachTheTransceiverWhileTheLinkRuns) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    Works& works = bench.works();
    // The link hands its port over a moment after it logs it open; a body before that is
    // dropped, as with no port.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(works.trxPort.mutex);
        return works.trxPort.port.isOpen();
    }));
    EXPECT_EQ(serverHandles(works, ShortMessage("PA", "FA00014200000;")), Handled::kKeep);
    EXPECT_EQ(serverHandles(works, ShortMessage("SC", "MD2;")), Handled::kKeep);
    ASSERT_TRUE(waitFor([&] { return bench.trx().commands().size() == 2; }));
    EXPECT_EQ(bench.trx().commands(), (std::vector<std::string>{"FA00014200000;", "MD2;"}));
}

// The link ends (a bank or interface change, the cable) and an unrelated file is opened under
// the number its port had: the peer's bodies must not land in that file, and the connection
// stays, since no write failed.
TEST(TrxPortBodies, BodiesAfterTheLinkEndedReachNoFileThatTookThePortsNumber) {
    TrxBench bench;
    ASSERT_TRUE(bench.startSerial());
    Works& works = bench.works();
    const int portNumber = works.serFD;
    ASSERT_GT(portNumber, 0);
    bench.stop();
    ASSERT_EQ(::fcntl(portNumber, F_GETFD), -1) << "the link's port is still open";

    const std::string path = bench.root() + "/unrelated.txt";
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    if (file != portNumber) {  // the lowest free number is usually the port's already
        ASSERT_EQ(::dup2(file, portNumber), portNumber);
        ::close(file);
    }

    for (const char* tag : {"PA", "SC"}) {
        EXPECT_EQ(serverHandles(works, ShortMessage(tag, "FA00014200000;")), Handled::kKeep) << tag;
    }
    struct stat status {};
    ASSERT_EQ(::fstat(portNumber, &status), 0);
    ::close(portNumber);
    EXPECT_EQ(status.st_size, 0) << "the peer's bodies were written into the unrelated file";
    for (const CapturedLog::Line& line : bench.log().systemLines())
        EXPECT_EQ(line.text.rfind("TCP read Error", 0), std::string::npos) << line.text;
}

}  // namespace
