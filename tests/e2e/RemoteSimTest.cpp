// Two simulator processes as a remote pair on loopback.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "e2e/SimProcess.h"
#include "remote/LoopbackPeer.h"
#include "support/TestStation.h"

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(RemoteSim, PairOnLoopbackLogsInAndCarriesStatusAndCat) {
    TempRoot serverRoot, clientRoot;
    const std::string port = std::to_string(FreeLoopbackPort());
    SimRun server;
    // The server runs in a thread of its own because the two processes must live at the same time.
    // The thread writes the result into server, which may be read only after the join.
    std::thread serverRun([&] {
        server = runSim(
            {"--root", serverRoot.path(), "--remote", "server", "--port", port, "--for", "20"});
    });
    // The client's 18 s end before the server's 20 s, so its peer is there to the end. The command
    // is typed at 14 s, which leaves about four seconds for the answer.
    const SimRun client =
        runSim({"--root", clientRoot.path(), "--remote", "client", "--server", "127.0.0.1",
                "--port", port, "--for", "18", "--cat-type", "14:FA;"});
    // Joined ahead of the first assertion: a failed one returns at once, and destroying a thread
    // that is still joinable ends the test program.
    serverRun.join();
    ASSERT_TRUE(WIFEXITED(client.status) && WIFEXITED(server.status));
    EXPECT_EQ(WEXITSTATUS(client.status), 0);
    EXPECT_EQ(WEXITSTATUS(server.status), 0);
    EXPECT_NE(client.output.find("Websocket Connected"), std::string::npos) << client.output;
    EXPECT_NE(server.output.find("Receiving data"), std::string::npos);
    // The server's refresh sends its status record every pass.
    EXPECT_GT(occurrences(client.output, "BUFFER Wsocket : "), 10);
    // Typed at the client's CAT port, out of the server's CAT device, answered back.
    EXPECT_NE(server.output.find("sim CAT: received FA;"), std::string::npos);
    // The answer holds 7,074,000 Hz as eleven digits.
    EXPECT_NE(client.output.find("sim CAT: received FA00007074000;"), std::string::npos);
}

TEST(RemoteSim, WrongRemoteOptionsAreRefused) {
    // One wrong option a run: an unknown role, port 0, a missing value, a host name that is too
    // long, and a CAT text without its time. Exit code 2 tells a refusal from a normal end, which
    // gives 0.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--remote", "both"},
                                                 {"--port", "0"},
                                                 {"--port"},
                                                 {"--server", "a-host-name-far-too-long"},
                                                 {"--cat-type", "FA;"}}) {
        const SimRun run = runSim(args);
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 2) << args[0];
    }
}

}  // namespace
