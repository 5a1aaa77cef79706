/*
 * Loads the unit's static IPv4 settings from the interfaces file into the global texts and octets,
 * and converts between dotted text and four octets. ReadLanParam takes the file line by line,
 * matches the first word against four keywords and keeps the second word as text; the texts become
 * octets only after the last line, so a later line with the same keyword wins. addressOctetsFit
 * must pass a value before it is stored, as SplitAddr narrows each part to a byte without
 * checking. Gateway and name server also set a flag, because their lines may be missing or empty.
 */
#include "ui/Network.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Works.h"
#include "platform/Files.h"

AddrText IP, NetMask, Gateway, DNS;
AddrOctets IP_v{}, NetMask_v{}, Gateway_v{}, DNS_v{};
std::atomic<uint8_t> Gateway_none{0}, DNS_none{0};
std::atomic<std::atomic<uint8_t>*> LAN_vect{nullptr};
std::atomic<int32_t> LAN_idx{0};

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The next word of line from pos on; the line's end (newline, carriage return) is no part of
// any word, so a last line without a newline keeps its last character.
std::string_view nextWord(std::string_view line, size_t& pos) {
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    const size_t start = pos;
    // A carriage return stops the word but is not skipped as a blank, so after "gateway\r" the
    // next call returns an empty word and the value counts as missing.
    while (pos < line.size() && !isBlank(line[pos]) && line[pos] != '\r')
        ++pos;
    return line.substr(start, pos - start);
}

// Which address text a keyword fills, or none.
AddrText* textOfKeyword(std::string_view keyword) {
    if (keyword == "address") return &IP;
    if (keyword == "netmask") return &NetMask;
    if (keyword == "gateway") return &Gateway;
    if (keyword == "nameserver") return &DNS;
    return nullptr;
}

// False when one of the (at most four) parts SplitAddr stores is a number above 255, which
// a byte would wrap into another address. Counted in 64 bits and capped, as a part may be
// any run of digits.
bool addressOctetsFit(std::string_view text) {
    size_t pos = 0;
    for (int part = 0; part < 4 && pos <= text.size(); ++part) {
        uint64_t value = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            // For "300" the value goes 3, 30, then min(300, 256) = 256, and further digits keep it
            // at 256, so a long run of digits can't wrap round to a small number.
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[pos] - '0'), 256);
        }
        if (value > 255) return false;
        // Anything between the digits and the next dot is passed over, as in SplitAddr, so both
        // functions see the same parts.
        pos = text.find('.', pos);
        if (pos == std::string_view::npos) break;
        ++pos;  // past the dot
    }
    return true;
}

}  // namespace

void SplitAddr(const char* text, AddrOctets& octets) {
    // Without this return an empty text would store 0 in the first octet, since a part without
    // digits counts as 0.
    if (*text == '\0') return;
    int part = 0;
    const char* p = text;
    while (part < 4) {
        unsigned value = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            value = value * 10 + static_cast<unsigned>(*p - '0');
        octets[part++] = static_cast<uint8_t>(value);
        while (*p != '\0' && *p != '.')
            ++p;
        if (*p == '\0') break;
        ++p;  // past the dot
    }
}

void SplitAddrInv(AddrText& text, const AddrOctets& octets) {
    // Four octets of up to three digits and three dots take at most 15 characters, well within the
    // buffer.
    char dotted[kAddrTextSize];
    std::snprintf(dotted, sizeof dotted, "%i.%i.%i.%i", octets[0].load(), octets[1].load(),
                  octets[2].load(), octets[3].load());
    text.set(dotted);
}

int ReadLanParam(Works& works) {
    Log& log = *works.sys.log;
    // These two texts are cleared before the file is read, so a failed read leaves them empty,
    // while IP and NetMask are cleared only after a good read and keep their texts.
    DNS.clear();
    Gateway.clear();
    std::string content;
    const int error = ReadWholeFileOrError(works.sys.paths.of(kInterfacesFile), content);
    if (error != 0) {
        ErrPrintf(log, "Error opening network connection configuration file. CODE: %d\n", error);
        return -1;
    }
    IP.clear();
    NetMask.clear();
    size_t lineStart = 0;
    int lineNumber = 0;
    while (lineStart < content.size()) {
        size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        const std::string_view line(content.data() + lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;

        size_t pos = 0;
        const std::string_view keyword = nextWord(line, pos);
        AddrText* text = textOfKeyword(keyword);
        if (text == nullptr) continue;
        // Cut to 31 characters before the check, so that what is checked is exactly what is handed
        // on to be stored.
        const std::string_view value = nextWord(line, pos).substr(0, kAddrTextSize - 1);
        // A bare keyword changes nothing. The "gateway \n" line that SaveLanParam writes is read
        // back this way as no gateway.
        if (value.empty()) continue;
        if (!addressOctetsFit(value)) {
            LogAndErrPrintf(log, kLogError, ErrEnd::Newline,
                            "%s line %d refused: an octet of %.*s %.*s is above 255",
                            kInterfacesFile, lineNumber, static_cast<int>(keyword.size()),
                            keyword.data(), static_cast<int>(value.size()), value.data());
            continue;
        }
        text->set(value);
        if (text == &IP) ErrPrintf(log, "ip: %s\n", IP.get().c_str());
        if (text == &NetMask) ErrPrintf(log, "NetMask: %s\n", NetMask.get().c_str());
    }

    // Without an accepted address line IP is empty here, and SplitAddr leaves IP_v as it was; the
    // same holds for the netmask.
    SplitAddr(IP.get().c_str(), IP_v);
    SplitAddr(NetMask.get().c_str(), NetMask_v);
    const std::string gateway = Gateway.get();
    if (!gateway.empty()) {
        SplitAddr(gateway.c_str(), Gateway_v);
        ErrPrintf(log, "gateway: %s\n", gateway.c_str());
        Gateway_none = 0;
    } else {
        // Gateway_v keeps its old octets, so this flag, not the octets, tells that there is no
        // gateway.
        Gateway_none = 1;
    }
    const std::string dns = DNS.get();
    if (!dns.empty()) {
        SplitAddr(dns.c_str(), DNS_v);
        ErrPrintf(log, "DNS: %s\n", dns.c_str());
        DNS_none = 0;
    } else {
        DNS_none = 1;
    }
    ErrPrintf(log, "ReadLanParam DNS_none=%d Gateway_none=%d\n", DNS_none.load(),
              Gateway_none.load());
    return 0;
}
