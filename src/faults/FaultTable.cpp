#include <cstring>
#include <mutex>

#include "core/Works.h"
#include "faults/Faults.h"

namespace {

struct FaultText {
    uint8_t flags;
    const char* line1;
    const char* line2;
};

// One row per code, 0..24, in the order of FaultCode. Line 2 of codes 4 and 15 is rewritten
// at run time.
static_assert(kFaultTemp2Warning == kFaultCodes - 1);
constexpr FaultText kFaultTexts[kFaultCodes] = {
    {2, "1-High", "temperature"},      // 0: first temperature back below its limit
    {3, "HI SWR", "error"},            // 1
    {1, "1-High", "temperature"},      // 2: first temperature above its limit
    {3, "PWR IN", "error"},            // 3
    {4, "Comm", "warn "},              // 4: becomes "Err" and the command letters
    {4, "Remote warn", "Usb"},         // 5
    {4, "Audio", "not found"},         // 6
    {4, "ZIB mode", "not activated"},  // 7
    {4, "ZIB EXTIO", "warning"},       // 8
    {0, "Audio read", "warning"},      // 9
    {0, "Audio write", "warning"},     // 10
    {0, "Web socket", "warning"},      // 11
    {4, "Auto Tune", "timeout"},       // 12
    {4, "Auto Tune", "SWR warning"},   // 13
    {4, "Auto Tune", "ZIB aborts"},    // 14
    {3, "Error", "---"},               // 15: becomes the protection cause
    {4, "Micro Reset", "warning"},     // 16
    {4, "CMD not", "available"},       // 17
    {4, "Auto Tune", "Max SWR"},       // 18
    {6, "Band warn", "StBy"},          // 19
    {4, "Remote warn", "Cat"},         // 20
    {2, "2-High", "temperature"},      // 21: second temperature back below its limit
    {1, "2-High", "temperature"},      // 22: second temperature above its limit
    {2, "1-Warning", "temperature"},   // 23: first temperature close to its limit
    {2, "2-Warning", "temperature"},   // 24: second temperature close to its limit
};

void copyText(char (&target)[30], const char* text) {
    std::strncpy(target, text, sizeof target - 1);
    target[sizeof target - 1] = '\0';
}

}  // namespace

void InitFaultTable(Works& works) {
    std::lock_guard lock(works.faultMut);
    for (int code = 0; code < kFaultCodes; ++code) {
        FaultDef& def = works.faultTab[code];
        def.flags = kFaultTexts[code].flags;
        copyText(def.line1, kFaultTexts[code].line1);
        copyText(def.line2, kFaultTexts[code].line2);
    }
}

void SetFaultLine2(Works& works, int code, const char* text) {
    if (code < 0 || code >= kFaultCodes || text == nullptr) return;
    std::lock_guard lock(works.faultMut);
    copyText(works.faultTab[code].line2, text);
}
