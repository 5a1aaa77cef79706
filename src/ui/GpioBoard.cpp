#include "core/Works.h"
#include "ui/Gpio.h"

void ScheduleBoardPoll(Works& works) {
    if (works.boardCmd != board_cmd::kNone) return;
    if (works.boardPollWait > 0) {
        works.boardPollWait.fetch_sub(1);
        return;
    }
    works.boardPollWait = board_cmd::kPollCycles;
    // Four readings and one cycle of rest: each reading comes every fifth poll.
    static constexpr uint8_t kPolls[] = {board_cmd::kVersion, board_cmd::kSupply12,
                                         board_cmd::kSupply15, board_cmd::kSupplyAmp};
    const uint8_t index = works.boardPollIdx;
    if (index < 4) {
        works.boardCmd = kPolls[index];
        works.boardPollIdx = static_cast<uint8_t>(index + 1);
    } else {
        works.boardPollIdx = 0;
    }
}

void ExchangeWithBoard(Works& works, GpioRegisters& gpio) {
    using namespace gpio_pin;
    uint8_t command = works.boardCmd;
    if (command == board_cmd::kNone) return;
    Clock& clock = *works.sys.clock;
    const auto wait = [&clock] { clock.sleepUs(board_cmd::kWaitUs); };

    // The board takes each bit, most significant first, on the falling clock edge.
    for (int bit = 7; bit >= 0; --bit) {
        DrivePin(gpio, kBoardClock, true);
        wait();
        DrivePin(gpio, kBoardData, ((command >> bit) & 1) != 0);
        wait();
        DrivePin(gpio, kBoardClock, false);
        wait();
    }
    // The board answers on the data line: it puts each bit out on a falling edge.
    SetPinFunction(gpio, kBoardData, gpio_reg::kFunctionInput);
    DrivePin(gpio, kBoardClock, true);
    wait();
    wait();
    wait();
    uint32_t reply = 0;
    for (int bit = 0; bit < board_cmd::kReplyBits; ++bit) {
        DrivePin(gpio, kBoardClock, false);
        wait();
        reply = (reply << 1) | (PinLevel(gpio, kBoardData) ? 1u : 0u);
        DrivePin(gpio, kBoardClock, true);
        wait();
    }
    SetPinFunction(gpio, kBoardData, gpio_reg::kFunctionOutput);
    DrivePin(gpio, kBoardData, true);
    DrivePin(gpio, kBoardClock, true);

    works.boardData[command & 3] = static_cast<uint8_t>(reply & 0xFF);
    // A command another thread wrote while this one was on the wire stays pending for the next
    // cycle: only the command just sent is marked done.
    works.boardCmd.compare_exchange_strong(command, board_cmd::kNone);
}
