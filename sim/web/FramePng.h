#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Screen.h"

// One frame of the screen memory as a PNG for the browser: 8-bit RGB, every pixel as the panel
// shows it, compressed for speed rather than size (a frame is sent within milliseconds and
// thrown away). False when the memory is smaller than the screen information says.
bool EncodeFramePng(const std::vector<uint8_t>& memory, const ScreenInfo& info, std::string& png);
