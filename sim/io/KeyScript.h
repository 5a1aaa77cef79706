#pragma once

#include <string>
#include <vector>

class Clock;
class SimulatedGpio;

// One press of a panel key, written "SECONDS:KEY[:HOLD]": key 1-6 goes down SECONDS after the
// start and stays down HOLD seconds (a short tap when not given).
struct KeyPress {
    double atSeconds = 0;
    int key = 0;
    double holdSeconds = 0.1;
};

// False for a malformed press, a key outside 1-6 or a hold that is not positive.
bool ParseKeyPress(const std::string& text, KeyPress& press);

// Puts every press on the block's key lines, counted from now on the block's clock.
void ScheduleKeyPresses(SimulatedGpio& gpio, Clock& clock, const std::vector<KeyPress>& presses);
