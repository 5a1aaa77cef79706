#pragma once

#include <cstdint>

struct Works;

// The command whose output gives the CPU and GPU temperatures.
constexpr const char* kCpuTempCommand = "my_temp";
// The command runs at most once in this time, however often the refresh asks: the values
// change slowly, and starting a shell on every pass would cost the board much of a core.
constexpr int64_t kCpuTempIntervalUs = 1'000'000;

// cpuTemp from the first line of "my_temp" (the whole line a number, in °C), gpuTemp from the
// four characters after "temp=" of the second. A missing line, or one without a number, keeps
// the previous value; a command that cannot be started keeps both, is logged once, and the
// station carries on.
void ReadCPUTemp(Works& works);

// dateText as "%Y-%m-%d %H:%M:%S" in local time, rewritten only when the second changed.
void ReadDataOra(Works& works);

float ConversionCelsius_to_Fahrenheit(float celsius);
