#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/LockedText.h"

struct Works;

constexpr const char* kInterfacesFile = "/etc/network/interfaces";

// The unit's static IPv4 settings as the network menu edits them. The texts are what the
// file gave, then what the octets are rebuilt into for display; the octets, first octet first,
// are what the keys change. Read once at start-up, before the panel's threads run.
constexpr int kAddrTextSize = 32;
using AddrText = LockedText<kAddrTextSize>;
using AddrOctets = std::atomic<uint8_t>[4];

extern AddrText IP, NetMask, Gateway, DNS;
extern AddrOctets IP_v, NetMask_v, Gateway_v, DNS_v;
extern std::atomic<uint8_t> Gateway_none, DNS_none;  // 1: the file named none
// The address and cursor the menu last selected, for drawing.
extern std::atomic<std::atomic<uint8_t>*> LAN_vect;
extern std::atomic<int32_t> LAN_idx;

// Splits a dotted text at each "." and stores the decimal value of each part (its leading
// digits; none gives 0) in the next octet; at most four parts are taken, octets beyond the
// parts keep their values.
void SplitAddr(const char* text, AddrOctets& octets);
// "%i.%i.%i.%i" of the four octets.
void SplitAddrInv(AddrText& text, const AddrOctets& octets);

// Reads address, netmask, gateway and nameserver from /etc/network/interfaces into the
// globals above. 0, or -1 when the file cannot be opened (the octets are then left as they
// were).
int ReadLanParam(Works& works);

// Rewrites /etc/network/interfaces from the octets and restarts the network. Only lines whose
// first column starts the keyword are replaced ("gateway \n" / "nameserver \n" when the file
// had none); every other line is copied as it is. The new file is written beside the old one,
// flushed and renamed over it, so that a power cut while saving leaves the old file or the new
// one, never none. Returns the network restart's status, or -1 when the root file system could
// not be made writable or the file could not be read or replaced (then the network is not
// restarted). beforeRename runs once the new file is on the disk, before it replaces the old.
int SaveLanParam(Works& works, const std::function<void()>& beforeRename = {});

// At start-up: removes the temporary file a power cut left while SaveLanParam was writing
// (the old file is still in place), remounting the root file system writable for it.
void RemoveLeftoverLanFile(Works& works);
