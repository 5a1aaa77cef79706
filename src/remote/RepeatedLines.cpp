/*
 * Turns the limiter's answer into speak or stay silent: negative withholds the line, zero or more
 * lets it through.
 */
#include "remote/RepeatedLines.h"

#include <string>

#include "core/Works.h"

bool SayRepeated(Works& works, std::string_view kind) {
    const int withheld = works.wsRepeats.admit(kind, works.sys.clock->monotonicMs());
    if (withheld < 0) return false;
    if (withheld > 0) {
        // The view need not end in a null byte, which %s relies on.
        const std::string name(kind);
        LogPrintf(*works.sys.log, kLogInfo, "%d more \"%s\" not logged", withheld, name.c_str());
    }
    return true;
}
