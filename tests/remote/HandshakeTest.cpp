/*
 * Checks both halves of the WebSocket opening handshake without a connection, by handing text
 * lines one at a time to the server's and the client's handshake objects. Each object counts the
 * lines it recognises, and the tests read its progress from that count, its end state and its log.
 * The helper functions build the lines with the same functions that produce the real request and
 * response, so the two halves are also tested against each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "remote/Handshake.h"

namespace {

// The six request lines a client of this system sends, with the two empty lines.
std::vector<std::string> request(const std::string& key) {
    // Six writes give eight lines, because the last write also carries the two empty lines. The
    // text is therefore joined first and split again after each line feed, which stays on its
    // line. It must end with a line feed: otherwise find returns npos, end + 1 wraps to 0 and the
    // split starts over.
    std::vector<std::string> lines;
    std::string text;
    for (int i = 0; i < kClientRequestWrites; ++i)
        text += ClientRequestWrite(i, "10.0.0.2", 6666, key);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at + 1));
        at = end + 1;
    }
    return lines;
}

// This fixed pair ties AcceptValue to the standard. The other tests compute both sides with the
// same function and would not notice if it were wrong.
TEST(Handshake, AcceptValueOfTheWorkedExampleKey) {
    EXPECT_EQ(AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// Fifteen of the sixteen bytes make 20 characters and the last one makes two more plus "==", 24 in
// all, so the padding starts at index 22.
TEST(Handshake, ClientKeyIsSixteenRandomBytesInBase64) {
    CapturedLog log;
    const std::string a = MakeClientKey(log), b = MakeClientKey(log);
    EXPECT_EQ(a.size(), 24u);
    EXPECT_EQ(a.substr(22), "==");
    EXPECT_NE(a, b);
}

// Each of the eight lines counts once, and the second empty line brings the count to the eight
// that completes the request.
TEST(Handshake, TheClientsRequestCountsEightAndCarriesItsKey) {
    CapturedLog log;
    ServerHandshake server;
    const std::vector<std::string> lines = request("abcdefghijklmnopqrstuv==");
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string& line : lines)
        server.line(log, line);
    EXPECT_TRUE(server.complete());
    EXPECT_EQ(server.key(), "abcdefghijklmnopqrstuv==");
    EXPECT_TRUE(log.hasSystem(kLogInfo, "Caught Sec-WebSocket-Key:  go to status 5/7\n"));
    EXPECT_TRUE(log.hasSystem(kLogInfo, "status advanced 8"));
}

TEST(Handshake, OneEmptyLineLeavesTheRequestIncompleteAtSeven) {
    CapturedLog log;
    ServerHandshake server;
    std::vector<std::string> lines = request("k");
    lines.pop_back();
    for (const std::string& line : lines)
        server.line(log, line);
    EXPECT_EQ(server.count(), 7);
    EXPECT_FALSE(server.complete());
}

// A counted line must be whole and begin with a known prefix; near misses leave the count at 0, so
// they cannot bring the request closer to completion.
TEST(Handshake, LinesThatDoNotCount) {
    const char* cases[] = {
        "Connection: Upgrade\r\n",        // not the prefix the server looks for
        "GET /chat HTTP/1.1",             // no line feed: an unfinished line
        "Sec-WebSocket-Accept: xyz\r\n",  // a response line
        "X-Upgrade: websocket\r\n",       // the prefix must start the line
    };
    for (const char* line : cases) {
        CapturedLog log;
        ServerHandshake server;
        server.line(log, line);
        EXPECT_EQ(server.count(), 0) << line;
    }
}

// At most two characters go from the end, and only line-end characters: "abc\r\r\n" loses its \n
// and one \r and keeps the other. The line counts whatever its key looks like.
TEST(Handshake, KeyTrimming) {
    struct Case {
        const char* line;
        const char* key;
    } cases[] = {
        {"Sec-WebSocket-Key: abc\r\n", "abc"},
        {"Sec-WebSocket-Key: abc\n", "abc"},
        {"Sec-WebSocket-Key: abc \r\n", "abc "},    // only line ends go
        {"Sec-WebSocket-Key: abc\r\r\n", "abc\r"},  // at most two of them
    };
    for (const Case& c : cases) {
        CapturedLog log;
        ServerHandshake server;
        server.line(log, c.line);
        EXPECT_EQ(server.key(), c.key) << c.line;
        EXPECT_EQ(server.count(), 1);
    }
}

// Completion rests on the count alone. Without the key line the request reaches seven, and one
// more empty line makes the eighth while the key stays empty.
TEST(Handshake, AMissingKeyCompletesWithTheEmptyKey) {
    CapturedLog log;
    ServerHandshake server;
    for (const std::string& line : request("K")) {
        if (line.rfind("Sec-WebSocket-Key", 0) == 0) continue;
        server.line(log, line);
    }
    server.line(log, "\r\n");
    EXPECT_TRUE(server.complete());
    EXPECT_EQ(server.key(), "");
}

// ServerResponseLine returns its text without a line end, unlike ClientRequestWrite, so the line
// end is added here. The closing empty line makes six lines.
std::vector<std::string> response(const std::string& accept) {
    std::vector<std::string> lines;
    for (int i = 0; i < kServerResponseLines; ++i)
        lines.push_back(ServerResponseLine(i, accept) + "\r\n");
    lines.push_back("\r\n");
    return lines;
}

TEST(Handshake, ClientAcceptsTheResponseToItsKey) {
    CapturedLog log;
    const std::string accept = AcceptValue("abc");
    ClientHandshake client(accept);
    for (const std::string& line : response(accept))
        client.line(log, line);
    EXPECT_TRUE(client.done());
    EXPECT_FALSE(client.wrongAccept());
    EXPECT_EQ(client.count(), 6);
    // The match is logged at error level, with the expected and the received value side by side.
    EXPECT_TRUE(log.hasSystem(kLogError, "keys correct " + accept + " " + accept));
}

// The lines after the wrong accept value are still fed in, which shows that the refusal holds: the
// count stays at -1 and does not climb again.
TEST(Handshake, ClientRefusesAnotherAcceptValue) {
    CapturedLog log;
    ClientHandshake client(AcceptValue("abc"));
    const std::vector<std::string> lines = response(AcceptValue("abd"));
    for (const std::string& line : lines)
        client.line(log, line);
    EXPECT_TRUE(client.wrongAccept());
    EXPECT_EQ(client.count(), -1);
}

// Pins the exact text and order sent on the wire, so a change in wording or line ends shows here
// even if both halves still agree.
TEST(Handshake, ServerResponseLines) {
    const std::vector<std::string> lines = response("ACC");
    const std::vector<std::string> expected = {"HTTP/1.1 101 Switching Protocols\r\n",
                                               "Upgrade: websocket\r\n",
                                               "Connection: Upgrade\r\n",
                                               "Sec-WebSocket-Accept: ACC\r\n",
                                               "Sec-WebSocket-Protocol: chat\r\n",
                                               "\r\n"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(ClientRequestWrite(5, "h", 1, "k"), "Sec-WebSocket-Version: 13\r\n\r\n\r\n");
    EXPECT_EQ(ClientRequestWrite(1, "srv", 6666, "k"), "Host: srv:6666\r\n");
}

}  // namespace
