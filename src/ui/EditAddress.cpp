// The four addresses of the network settings, edited octet by octet and saved to the system's
// network file with ENTER.
#include "core/Works.h"
#include "ui/Edit.h"
#include "ui/EditEntries.h"
#include "ui/Network.h"

namespace {

constexpr int kOctets = 4;

// Holds references, so a key changes the address and its cursor in place, with nothing to copy
// back.
struct EditedAddress {
    AddrOctets& octets;
    std::atomic<int32_t>& cursor;
};

// Menu entries 9..12.
EditedAddress addressOf(int index) {
    switch (index) {
        case 10:
            return {NetMask_v, CntNetMask};
        case 11:
            return {Gateway_v, CntGateway};
        case 12:
            return {DNS_v, CntDNS};
        default:
            return {IP_v, CntIP};
    }
}

}  // namespace

int ModifyIP(int operation, int cursor, AddrOctets& octets) {
    // A cursor outside 0..3 is taken as the last octet, which keeps the indexing below in range: 7
    // becomes 3.
    if (cursor < 0 || cursor >= kOctets) cursor = kOctets - 1;
    switch (operation) {
        case kEditMinus:
            octets[cursor] = static_cast<uint8_t>(octets[cursor] - 1);
            break;
        case kEditPlus:
            octets[cursor] = static_cast<uint8_t>(octets[cursor] + 1);
            break;
        case kEditLeft:
            cursor = cursor == 0 ? kOctets - 1 : cursor - 1;
            break;
        case kEditRight:
            cursor = cursor == kOctets - 1 ? 0 : cursor + 1;
            break;
        default:
            break;
    }
    return cursor;
}

// Keys change the address in memory at once, before anything is saved. ENTER hands over to
// SaveLanParam and returns, leaving octets and cursor as they are. The result is 0 either way, so
// a held key does not repeat.
int EditAddress(Works& works, int index, int operation) {
    if (operation == kEditEnter) {
        SaveLanParam(works);
        return 0;
    }
    const EditedAddress address = addressOf(index);
    address.cursor = ModifyIP(operation, address.cursor, address.octets);
    return 0;
}
