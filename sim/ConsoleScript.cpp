/*
 * Reads one timed key press, and changes the step only once both the time and the key have been
 * accepted.
 */
#include "sim/ConsoleScript.h"

#include <cstdlib>

#include "sim/SimKeyboard.h"

bool ParseConsoleStep(const std::string& text, TrxScriptStep& step) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string at = text.substr(0, colon);
    char* end = nullptr;
    const double seconds = std::strtod(at.c_str(), &end);
    // Negated so that "nan" fails too, since it compares false with both bounds.
    if (*end != '\0' || !(seconds >= 0 && seconds <= 86400)) return false;
    const std::string key = text.substr(colon + 1);
    if (ConsoleKeyCode(key) == 0) return false;
    step.atSeconds = seconds;
    step.action = key;
    step.value.clear();
    return true;
}
