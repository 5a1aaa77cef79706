/*
 * Keeps the codes of the current faults, oldest first and without duplicates. List, count and
 * table are used under faultMut, while the log lines are written after its release from values
 * copied under it. Adding a fault can set bits in faultFlags, but deleting one here does not clear
 * them; that is left to the callers.
 */
#include <mutex>
#include <string>
#include <vector>

#include "core/Works.h"
#include "faults/Faults.h"

namespace {

// A valid code is also a valid index into faultTab.
bool validCode(int code) {
    return code >= 0 && code < kFaultCodes;
}

// Position of code in the list, or -1. Called with faultMut held.
int findCode(const Works& works, int code) {
    for (int i = 0; i < works.faultCount; ++i) {
        if (works.faultList[i] == code) return i;
    }
    return -1;
}

// Removes the entry at position, keeping the order. Called with faultMut held.
void removeAt(Works& works, int position) {
    for (int i = position; i + 1 < works.faultCount; ++i)
        works.faultList[i] = works.faultList[i + 1];
    --works.faultCount;
}

struct Deleted {
    int code;
    int position;  // where it stood when it was deleted
    int countBefore;
};

// Removes every listed fault whose flags match mask (mask 0: every fault) in one pass under
// the lock, so that nothing added meanwhile is lost; the lines are written afterwards.
void deleteWhere(Works& works, uint8_t mask) {
    std::vector<Deleted> deleted;
    {
        std::lock_guard lock(works.faultMut);
        int i = 0;
        // After a removal i stays, because the next entry has moved into its place. With codes 4,
        // 2, 12 and mask 4, code 4 goes from position 0 (count 3), code 2 stays, and code 12 goes
        // from position 1 (count 2).
        while (i < works.faultCount) {
            const int code = works.faultList[i];
            if (mask == 0 || (works.faultTab[code].flags & mask) != 0) {
                deleted.push_back({code, i, works.faultCount});
                removeAt(works, i);
            } else {
                ++i;
            }
        }
    }
    Log& log = *works.sys.log;
    for (const Deleted& d : deleted) {
        ErrPrintf(log, "Del temp err: %i (%i , %i)\n", d.code, d.position, d.countBefore);
        ErrPrintf(log, "Del ERROR: N: %i err:%i\n", d.countBefore - 1, d.code);
    }
}

}  // namespace

void AddErrore(Works& works, int code) {
    if (!validCode(code)) return;
    // While bit 0 is set a new fault is dropped entirely, neither listed nor logged.
    if ((works.faultMute.load() & 0x01) != 0) return;
    int count = 0;
    uint8_t protectionSet = 0, temporarySet = 0;  // faultFlags after setting, 0 if unchanged
    {
        std::lock_guard lock(works.faultMut);
        // Refusing duplicates also bounds the list: with only valid codes it holds at most
        // kFaultCodes entries, the size of the array.
        if (findCode(works, code) >= 0) return;
        works.faultList[works.faultCount++] = code;
        count = works.faultCount;
        const uint8_t flags = works.faultTab[code].flags;
        if ((flags & kFaultProtection) != 0) {
            // fetch_or returns the earlier value, so only the call that turns the bit on logs it:
            // 0x04 before gives 0x05 in the line.
            const uint8_t before = works.faultFlags.fetch_or(kFaultFlagProtection);
            if ((before & kFaultFlagProtection) == 0) protectionSet = before | kFaultFlagProtection;
        }
        if ((flags & kFaultTemporary) != 0) {
            const uint8_t before = works.faultFlags.fetch_or(kFaultFlagTemporary);
            if ((before & kFaultFlagTemporary) == 0) temporarySet = before | kFaultFlagTemporary;
        }
    }
    Log& log = *works.sys.log;
    ErrPrintf(log, "Add: N: %i err:%i\n", count, code);
    if (protectionSet != 0) ErrPrintf(log, " -->set protezione 0x%x\n", protectionSet);
    if (temporarySet != 0) ErrPrintf(log, " -->tasto reset errore 0x%x\n", temporarySet);
}

void DeleteErrore(Works& works, int code) {
    int count = 0;
    {
        std::lock_guard lock(works.faultMut);
        const int position = findCode(works, code);
        // A code that is not listed is no error and leaves no log line.
        if (position < 0) return;
        removeAt(works, position);
        count = works.faultCount;
    }
    ErrPrintf(*works.sys.log, "Del ERROR: N: %i err:%i\n", count, code);
}

int ExistError(Works& works, int code) {
    std::lock_guard lock(works.faultMut);
    return findCode(works, code) >= 0 ? 1 : 0;
}

int ExistAnError(Works& works) {
    std::lock_guard lock(works.faultMut);
    // Code 0 is a real fault, so an empty list is reported as -1 and callers must test for a
    // negative value.
    return works.faultCount > 0 ? works.faultList[0] : -1;
}

// The temporary bit in faultFlags stays set; GestErrore and GestErroreSerial clear it after this
// call.
void VerifyWarningTemporanei(Works& works) {
    deleteWhere(works, kFaultTemporary);
}

void VerifyWarningTemporaneiDopoResetBias(Works& works) {
    // Mask 0 empties the whole list, protection faults included, not just the temporary warnings.
    deleteWhere(works, 0);
}
