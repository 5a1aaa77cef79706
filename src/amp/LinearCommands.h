#pragma once

#include <cstdint>

#include "amp/AmpState.h"

struct Works;

// One command text ready for the wire (without its CRC).
struct LinearCommand {
    char text[32] = {};
    int length = 0;
};

// Builds the text of command state number from the values of this moment; states that send
// nothing give false. Commands that change the record before they go out (the tuner word
// commands and the general settings) do so here.
bool BuildLinearCommand(Works& works, int number, LinearCommand& command);

// Attenuator command for steps 0..3: the first digit switches the 3 dB pad, the second the
// 2 dB pad.
void SetAttenuatorCMD(int step, LinearCommand& command);

// Whether a command works on the tuner word and goes out under its lock.
bool IsTunerWordCommand(int number);

// What follows a sent command: the record changes and progress lines of the table. Returns
// the next state (the reply wait, or the parked link after "MR1;").
int AfterLinearCommand(Works& works, int number, const LinearCommand& command);
