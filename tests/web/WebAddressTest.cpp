/*
 * Checks how the panel's listening address is read from text and how it is turned back into a URL.
 * A table pairs accepted and refused texts with the expected result, and a second test covers the
 * brackets an IPv6 host needs in a URL.
 */
#include "sim/web/WebAddress.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* text;
    bool ok;
    // The host and port are compared only for accepted texts; refused rows leave them blank.
    const char* host;
    int port;
};

TEST(WebAddress, TakesAPortAnAddressAndPortOrABracketedIpv6Address) {
    const AddressCase cases[] = {
        {"8080", true, "127.0.0.1", 8080},  // loopback unless told otherwise
        {"0", true, "127.0.0.1", 0},
        {"65535", true, "127.0.0.1", 65535},
        {"0.0.0.0:9000", true, "0.0.0.0", 9000},
        {"localhost:81", true, "localhost", 81},
        {"[::1]:8080", true, "::1", 8080},
        {"", false, "", 0},
        {"65536", false, "", 0},
        {"80a", false, "", 0},
        {"-1", false, "", 0},
        {":8080", false, "", 0},
        {"host:", false, "", 0},
        {"::1:8080", false, "", 0},  // an IPv6 address needs its brackets
        {"[]:8080", false, "", 0},
        {"[::1]8080", false, "", 0},
        {"123456", false, "", 0},
    };
    for (const AddressCase& c : cases) {
        WebAddress address;
        // The preset host shows that a refused text leaves the caller's address as it was, so a
        // default set beforehand survives a failed parse.
        address.host = "untouched";
        EXPECT_EQ(ParseWebAddress(c.text, address), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(address.host, "untouched") << c.text;
            continue;
        }
        EXPECT_EQ(address.host, c.host) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
}

TEST(WebAddress, TheUrlToOpenBracketsAnIpv6Address) {
    EXPECT_EQ(WebUrl("127.0.0.1", 8080), "http://127.0.0.1:8080/");
    // Without brackets the colons of the address would run into the one before the port.
    EXPECT_EQ(WebUrl("::1", 81), "http://[::1]:81/");
}

}  // namespace
