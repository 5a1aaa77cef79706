/*
 * Tries the queue between the link's senders and its writer: what it takes, what it drops to stay
 * within its bound, and in which order the rest comes out. A table of cases pushes a whole series
 * before anything is popped, and two further tests follow the queue through open and close and
 * with a message in the writer's hands. Message names are single letters kept in the first byte,
 * so an order reads as a string such as "bcd".
 */
#include "remote/SendQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A message of size bytes whose first byte names it, so that the order out can be read back.
std::vector<uint8_t> named(char name, size_t size) {
    // The size must be at least 1, as the name needs a byte.
    std::vector<uint8_t> bytes(size, 0);
    bytes[0] = static_cast<uint8_t>(name);
    return bytes;
}

// Pops everything queued, in order, without waiting once the queue is empty.
std::string popAll(SendQueue& queue) {
    std::string names;
    SendMessage message;
    // The byte count is asked first because waitPop on an open, empty queue would wait for a
    // sender that this test does not have.
    while (queue.queuedBytes() > 0 && queue.waitPop(message)) {
        names.push_back(static_cast<char>(message.bytes[0]));
        // Reports each message as written; until then the queue counts it as in flight and is not
        // idle.
        queue.finished();
    }
    return names;
}

// One call of tryPush, with the answer expected from it in taken.
struct Push {
    char name;
    SendKind kind;
    size_t size;
    bool taken;
};

// The bound and the sizes are in bytes. For an overrun case out is not looked at.
struct QueueCase {
    const char* what;
    size_t bound;
    std::vector<Push> pushes;
    std::string out;  // the names the writer gets, in order
    uint64_t dropped;
    bool overrun;
};

constexpr SendKind kKept = SendKind::kKept;
constexpr SendKind kAudio = SendKind::kAudio;
constexpr SendKind kSpectrum = SendKind::kSpectrum;
constexpr SendKind kScreen = SendKind::kScreen;

class SendQueueCases : public testing::TestWithParam<QueueCase> {};

TEST_P(SendQueueCases, TakesDropsAndKeepsOrder) {
    const QueueCase& c = GetParam();
    SendQueue queue(c.bound);
    // Needed before the first push, since a queue not yet opened refuses everything.
    queue.open();
    for (const Push& push : c.pushes)
        EXPECT_EQ(queue.tryPush(push.kind, named(push.name, push.size)), push.taken) << push.name;
    // A stream message that is refused counts as dropped too, like one thrown out of the queue.
    EXPECT_EQ(queue.dropped(), c.dropped);
    EXPECT_EQ(queue.overrun(), c.overrun);
    if (!c.overrun) {
        EXPECT_EQ(popAll(queue), c.out);
    }
}

// The bound itself still fits: 30 + 30 + 40 = 100 drops nothing. In the second case 'd' would make
// 120, so 'a' goes and 90 remain. In the third 80 + 60 = 140, and dropping 'a' alone brings it to
// exactly 100. In the last one the kept 60 + 50 = 110 is too much even without the audio, which is
// an overrun.
INSTANTIATE_TEST_SUITE_P(
    SendQueue, SendQueueCases,
    testing::Values(
        QueueCase{"within the bound everything goes, in order",
                  100,
                  {{'a', kKept, 30, true}, {'b', kAudio, 30, true}, {'c', kSpectrum, 40, true}},
                  "abc",
                  0,
                  false},
        QueueCase{"full: the oldest audio or spectrum makes room, kept ones stay",
                  100,
                  {{'a', kAudio, 30, true},
                   {'b', kKept, 30, true},
                   {'c', kSpectrum, 30, true},
                   {'d', kAudio, 30, true}},
                  "bcd",
                  1,
                  false},
        QueueCase{"a kept message makes room by dropping streams",
                  100,
                  {{'a', kAudio, 40, true}, {'b', kAudio, 40, true}, {'c', kKept, 60, true}},
                  "bc",
                  1,
                  false},
        QueueCase{"a stream message with no droppable room left is itself let go",
                  100,
                  {{'a', kKept, 60, true}, {'b', kKept, 30, true}, {'c', kAudio, 20, false}},
                  "ab",
                  1,
                  false},
        QueueCase{"a screen larger than the bound goes whole, alone among the streams",
                  100,
                  {{'a', kAudio, 40, true}, {'b', kKept, 10, true}, {'s', kScreen, 300, true}},
                  "bs",
                  1,
                  false},
        QueueCase{"a second large screen replaces the first, never both",
                  100,
                  {{'s', kScreen, 300, true}, {'t', kScreen, 300, true}},
                  "t",
                  1,
                  false},
        QueueCase{"kept messages that cannot fit overrun the queue",
                  100,
                  {{'a', kKept, 60, true}, {'b', kAudio, 30, true}, {'c', kKept, 50, false}},
                  "",
                  1,
                  true}));

TEST(SendQueue, ClosedQueueTakesNothingAndWakesTheWriter) {
    SendQueue queue(100);
    EXPECT_FALSE(queue.tryPush(kKept, named('a', 10)));  // before the first connection
    queue.open();
    EXPECT_TRUE(queue.tryPush(kKept, named('a', 10)));
    // Throws away the queued 'a', and from here waitPop answers false instead of waiting.
    queue.close();
    EXPECT_EQ(queue.queuedBytes(), 0u);
    SendMessage message;
    EXPECT_FALSE(queue.waitPop(message));
    EXPECT_FALSE(queue.tryPush(kKept, named('b', 10)));
    // The next connection starts empty: nothing of the last one reaches it.
    queue.open();
    EXPECT_TRUE(queue.idle());
    EXPECT_TRUE(queue.tryPush(kKept, named('c', 10)));
    EXPECT_EQ(popAll(queue), "c");
}

// Plays the writer by hand: waitPop takes the message out, and finished says that it has been
// sent.
TEST(SendQueue, MessageInFlightIsNotIdleAndCannotBeDropped) {
    SendQueue queue(100);
    queue.open();
    ASSERT_TRUE(queue.tryPush(kAudio, named('a', 60)));
    SendMessage message;
    ASSERT_TRUE(queue.waitPop(message));
    EXPECT_FALSE(queue.idle());
    // The writer holds 'a': room is made among the queued ones only, and 'a' stays whole.
    EXPECT_TRUE(queue.tryPush(kAudio, named('b', 60)));
    // 'b' and 'c' together are 120 bytes against a bound of 100, so 'b' is the one dropped.
    EXPECT_TRUE(queue.tryPush(kAudio, named('c', 60)));
    EXPECT_EQ(message.bytes.size(), 60u);
    EXPECT_EQ(queue.dropped(), 1u);
    // Has to come before the idle check at the end, as 'a' is in flight until this call.
    queue.finished();
    EXPECT_EQ(popAll(queue), "c");
    EXPECT_TRUE(queue.idle());
}

}  // namespace
