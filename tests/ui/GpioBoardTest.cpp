// The I/O board link of the button thread: its poll scheduler, and the bit-banged exchange with
// the simulated board on the simulated register block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "GpioBench.h"
#include "amp/Temperature.h"
#include "sim/io/IoBoard.h"
#include "ui/Gpio.h"

namespace {

TEST(GpioBoard, APollEvery201CyclesEachReadingEveryFifthTime) {
    GpioBench bench;
    Works& works = bench.works();
    works.boardCmd = board_cmd::kNone;
    std::vector<std::pair<int, int>> sent;  // (cycle, command)
    for (int cycle = 0; cycle < 5 * 201 + 1; ++cycle) {
        ScheduleBoardPoll(works);
        if (works.boardCmd != board_cmd::kNone) {
            sent.emplace_back(cycle, works.boardCmd.load());
            works.boardCmd = board_cmd::kNone;  // as the exchange leaves it
        }
    }
    const std::vector<std::pair<int, int>> expected = {
        {0, 0xB0}, {201, 0xD1}, {402, 0xD2}, {603, 0xD3}, {1005, 0xB0}};
    EXPECT_EQ(sent, expected);
}

TEST(GpioBoard, APendingCommandHoldsThePollBack) {
    GpioBench bench;
    Works& works = bench.works();
    works.boardCmd = 0x95;
    works.boardPollWait = 3;
    ScheduleBoardPoll(works);
    EXPECT_EQ(works.boardCmd, 0x95);
    EXPECT_EQ(works.boardPollWait, 3);
}

class BoardLink : public ::testing::Test {
  protected:
    void SetUp() override { bench.gpio().attach(board); }
    // Sends one command as a poll cycle does.
    void exchange(uint8_t command) {
        bench.works().boardCmd = command;
        ExchangeWithBoard(bench.works(), bench.registers());
    }

    GpioBench bench;
    IoBoard board{0x21};
};

// The wire of one command: the byte MSB first, taken on falling clock edges 600 us apart with
// the data set 200 us before; then the data line an input and 12 reply bits on falling edges
// 400 us apart, the first 800 us after the line was turned round; 51 waits of 200 us in all.
TEST_F(BoardLink, TheVersionCommandOnTheWireAndItsStoredReply) {
    const int64_t begin = bench.nowUs();
    exchange(0xB0);
    EXPECT_EQ(bench.nowUs() - begin, 51 * board_cmd::kWaitUs);
    const auto exchanges = board.exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    const IoBoard::Exchange& seen = exchanges[0];
    EXPECT_EQ(seen.command, 0xB0);
    EXPECT_EQ(seen.reply, 0xB21);

    std::vector<int> commandBits, replyBits;
    std::vector<int64_t> commandEdges, replyEdges;
    int64_t turnedAt = -1;
    for (size_t i = 1; i < seen.lines.size(); ++i) {
        const IoBoard::LineSample& was = seen.lines[i - 1];
        const IoBoard::LineSample& now = seen.lines[i];
        if (was.dataIsOutput && !now.dataIsOutput) turnedAt = now.atUs;
        if (!(was.clock && !now.clock)) continue;
        if (now.dataIsOutput) {
            commandBits.push_back(now.data);
            commandEdges.push_back(now.atUs);
            // The data was already there, at least one wait before the edge.
            EXPECT_EQ(was.data, now.data);
            EXPECT_GE(now.atUs - was.atUs, board_cmd::kWaitUs) << "bit " << commandBits.size();
        } else {
            replyBits.push_back(now.data);
            replyEdges.push_back(now.atUs);
        }
    }
    EXPECT_EQ(commandBits, (std::vector<int>{1, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(replyBits, (std::vector<int>{1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1}));
    for (size_t i = 1; i < commandEdges.size(); ++i)
        EXPECT_EQ(commandEdges[i] - commandEdges[i - 1], 3 * board_cmd::kWaitUs);
    ASSERT_FALSE(replyEdges.empty());
    EXPECT_EQ(replyEdges[0] - turnedAt, 3 * board_cmd::kWaitUs);
    for (size_t i = 1; i < replyEdges.size(); ++i)
        EXPECT_EQ(replyEdges[i] - replyEdges[i - 1], 2 * board_cmd::kWaitUs);
    // Afterwards the lines are back at rest: data an output, both high.
    EXPECT_EQ(bench.gpio().function(gpio_pin::kBoardData), gpio_reg::kFunctionOutput);
    EXPECT_TRUE(bench.gpio().level(gpio_pin::kBoardData));
    EXPECT_TRUE(bench.gpio().level(gpio_pin::kBoardClock));

    // The low 8 bits of the 12 in the version slot, and nothing pending.
    EXPECT_EQ(bench.works().boardData[0], 0x21);
    EXPECT_EQ(bench.works().boardCmd, board_cmd::kNone);
}

// The board's supply readings through the unit's conversion come out as the volts it measures.
struct SupplyCase {
    const char* name;
    bool model120;
    uint8_t command;
    int slot;
    double volts;
};

void PrintTo(const SupplyCase& c, std::ostream* out) {
    *out << c.name;
}

class BoardSupply : public BoardLink, public ::testing::WithParamInterface<SupplyCase> {};

TEST_P(BoardSupply, ReadsAsTheVoltsOnTheBoard) {
    const SupplyCase& c = GetParam();
    board.measure([&c] {
        IoBoard::Supply supply;
        supply.model120 = c.model120;
        supply.voltsAmp = c.model120 ? 48.0 : 13.8;
        return supply;
    });
    bench.works().powerModel = c.model120 ? '1' : '0';
    exchange(c.command);
    const double shown = CalvTensVadcAmp(bench.works(), bench.works().boardData[c.slot]);
    // One step of the converter: 0.085 V (60 W) or 0.25 V (120 W).
    EXPECT_NEAR(shown, c.volts, c.model120 ? 0.13 : 0.05);
}

INSTANTIATE_TEST_SUITE_P(Readings, BoardSupply,
                         ::testing::Values(SupplyCase{"Supply12", false, 0xD1, 1, 12.0},
                                           SupplyCase{"Supply15", false, 0xD2, 2, 15.0},
                                           SupplyCase{"Amplifier60W", false, 0xD3, 3, 13.8},
                                           SupplyCase{"Amplifier120W", true, 0xD3, 3, 48.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The one-shot commands land in slot 1; the next 12 V poll puts the reading back.
TEST_F(BoardLink, AOneShotReplyLandsInSlotOneUntilTheNextPoll) {
    exchange(0xD1);
    const uint8_t supply12 = bench.works().boardData[1];
    exchange(0x95);
    EXPECT_EQ(bench.works().boardData[1], 0x01);  // the board's state: remote on
    exchange(0xD1);
    EXPECT_EQ(bench.works().boardData[1], supply12);
}

// A command the board does not know gets no answer: the line stays at its idle level.
TEST_F(BoardLink, AnUnknownCommandReadsAsTheIdleLine) {
    exchange(0xD2);
    exchange(0x42);
    EXPECT_EQ(bench.works().boardData[2], 0xFF);
    ASSERT_EQ(board.exchanges().size(), 2u);
    EXPECT_FALSE(board.exchanges()[1].answered);
}

// No board: the data line reads its idle level, all ones or all zeros.
struct IdleCase {
    const char* name;
    uint32_t pull;
    uint8_t stored;
};

void PrintTo(const IdleCase& c, std::ostream* out) {
    *out << c.name;
}

class Unplugged : public ::testing::TestWithParam<IdleCase> {};

TEST_P(Unplugged, ReadsTheLinesIdleLevel) {
    GpioBench bench;
    bench.gpio().setPull(gpio_pin::kBoardData, GetParam().pull);
    bench.works().boardCmd = 0xD3;
    ExchangeWithBoard(bench.works(), bench.registers());
    EXPECT_EQ(bench.works().boardData[3], GetParam().stored);
    EXPECT_EQ(bench.works().boardCmd, board_cmd::kNone);
}

INSTANTIATE_TEST_SUITE_P(Lines, Unplugged,
                         ::testing::Values(IdleCase{"PulledUp", gpio_reg::kPullUp, 0xFF},
                                           IdleCase{"PulledDown", gpio_reg::kPullDown, 0x00}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another thread writes a one-shot command while a poll is on the wire.
class CommandWriter : public GpioPeer {
  public:
    CommandWriter(Works& works, uint8_t command) : works_(works), command_(command) {}
    void linesChanged(GpioLines& lines) override {
        if (!done_ && !lines.isOutput(gpio_pin::kBoardData)) {
            works_.boardCmd = command_;
            done_ = true;
        }
    }

  private:
    Works& works_;
    uint8_t command_;
    bool done_ = false;
};

TEST_F(BoardLink, AOneShotWrittenDuringAnExchangeIsSentNext) {
    CommandWriter writer(bench.works(), 0x95);
    bench.gpio().attach(writer);
    bench.works().boardCmd = 0xD2;
    bench.cycle();
    EXPECT_EQ(bench.works().boardCmd, 0x95);
    bench.cycle();
    const auto exchanges = board.exchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].command, 0xD2);
    EXPECT_EQ(exchanges[1].command, 0x95);
    EXPECT_EQ(bench.works().boardCmd, board_cmd::kNone);
}

// In a run the readings come in by themselves: the four slots filled within five polls.
TEST_F(BoardLink, ThePollFillsEverySlot) {
    bench.runUntilUs(1'700'000);  // past the 604th cycle, short of the 1006th
    EXPECT_EQ(bench.works().boardData[0], 0x21);
    for (int slot = 1; slot <= 3; ++slot)
        EXPECT_NE(bench.works().boardData[slot], 0) << "slot " << slot;
    std::vector<int> commands;
    for (const auto& e : board.exchanges())
        commands.push_back(e.command);
    EXPECT_EQ(commands, (std::vector<int>{0xB0, 0xB0, 0xD1, 0xD2, 0xD3}));
}

}  // namespace
