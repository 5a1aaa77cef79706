#pragma once

#include "support/TestStation.h"

// One station record for the whole fuzzing run; the parsers only log through it.
inline Works& FuzzWorks() {
    static TestStation station;
    station.log().clear();
    return station.works();
}
