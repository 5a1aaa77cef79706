#pragma once

struct Works;

// The status reply "ST" of n characters (its ';' included, every field present): status bits,
// readings in engineering units, faults, fan and temperature protection, then the next state.
void DecodeStatus(Works& works, const char* text, int n);
