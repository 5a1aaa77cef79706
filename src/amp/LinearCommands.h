#pragma once

#include <cstdint>

struct Works;

// Link states that are not commands: wait for the reply, decode it, and the parked link.
constexpr int kLinkStatusPoll = 1;
constexpr int kLinkWaitReply = 2;
constexpr int kLinkDecode = 3;
constexpr int kLinkFrequencyPoll = 8;
constexpr int kLinkTunerWord = 11;
constexpr int kLinkClearProtections = 13;
constexpr int kLinkParked = 31;

// One command text ready for the wire (without its CRC).
struct LinearCommand {
    char text[32] = {};
    int length = 0;
};

// Builds the text of command state number from the values of this moment; states that send
// nothing give false. Commands that change the record before they go out (the tuner word
// commands 27, 39, 40 and the general settings 35) do so here.
bool BuildLinearCommand(Works& works, int number, LinearCommand& command);

// Attenuator command for steps 0..3: the first digit switches the 3 dB pad, the second the
// 2 dB pad.
void SetAttenuatorCMD(int step, LinearCommand& command);

// Whether a command works on the tuner word and goes out under its lock.
bool IsTunerWordCommand(int number);

// What follows a sent command: the record changes and progress lines of the table. Returns
// the next state (the reply wait, or the parked link after "MR1;").
int AfterLinearCommand(Works& works, int number, const LinearCommand& command);
