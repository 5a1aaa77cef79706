/*
 * Checks how the network settings are read from the interfaces file into global address texts,
 * octets and the two flags for a missing gateway or name server. The first tests cover the
 * conversion between dotted text and octets in both directions. The others write a file into the
 * test station, call ReadLanParam and compare the globals, the return value and the log. Since the
 * globals are shared by all tests of the process, the fixture resets them around each one.
 */
#include "ui/Network.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/Works.h"
#include "support/TestStation.h"

namespace {

// Loads the octets one by one, so the result is no snapshot if another thread writes meanwhile. As
// ints they also print as numbers when a comparison fails.
std::array<int, 4> octets(const AddrOctets& v) {
    return {v[0].load(), v[1].load(), v[2].load(), v[3].load()};
}

// The cast keeps the low 8 bits, so values have to be 0 to 255.
void setOctets(AddrOctets& v, std::array<int, 4> values) {
    for (int i = 0; i < 4; ++i)
        v[i] = static_cast<uint8_t>(values[i]);
}

TEST(SplitAddr, OctetsOfADottedText) {
    const struct {
        const char* text;
        std::array<int, 4> octets;  // before: 9.9.9.9
    } cases[] = {
        {"192.168.1.50", {192, 168, 1, 50}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"255.255.255.0", {255, 255, 255, 0}},
        {"10.1.2.3.4", {10, 1, 2, 3}},           // at most four parts
        {"10.0", {10, 0, 9, 9}},                 // the octets beyond the parts stay
        {"192.168.1.50/24", {192, 168, 1, 50}},  // the part's leading digits
        {"1..2.3", {1, 0, 2, 3}},                // an empty part is 0
        {"", {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        AddrOctets v{};
        setOctets(v, {9, 9, 9, 9});
        SplitAddr(c.text, v);
        EXPECT_EQ(octets(v), c.octets) << c.text;
    }
}

TEST(SplitAddrInv, DottedTextOfTheOctets) {
    const struct {
        std::array<int, 4> octets;
        const char* text;
    } cases[] = {
        {{192, 168, 1, 50}, "192.168.1.50"},
        {{0, 0, 0, 0}, "0.0.0.0"},
        {{255, 255, 255, 255}, "255.255.255.255"},
    };
    for (const auto& c : cases) {
        AddrOctets v{};
        setOctets(v, c.octets);
        AddrText text;
        SplitAddrInv(text, v);
        EXPECT_EQ(text.get(), c.text);
    }
}

// Every test starts from the globals as a fresh process has them.
class ReadLanParamTest : public ::testing::Test {
  protected:
    // Reset before as well as after, so a test depends neither on what ran earlier nor leaves its
    // addresses to later ones.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Static and free of the station, so a test can also call it between its cases.
    static void reset() {
        for (AddrText* t : {&IP, &NetMask, &Gateway, &DNS})
            t->clear();
        for (AddrOctets* v : {&IP_v, &NetMask_v, &Gateway_v, &DNS_v})
            setOctets(*v, {0, 0, 0, 0});
        Gateway_none = 0;
        DNS_none = 0;
    }
    void write(const std::string& content) {
        station.writeFile("/etc/network/interfaces", content);
    }

    // Has to come before works and log, which are references taken from it.
    TestStation station;
    Works& works = station.works();
    CapturedLog& log = station.log();
};

TEST_F(ReadLanParamTest, StaticAddressWithGatewayAndNameServer) {
    write(
        "auto eth0\n"
        "iface eth0 inet static\n"
        "address 192.168.1.50\n"
        "netmask 255.255.255.0\n"
        "gateway 192.168.1.1\n"
        "nameserver 8.8.4.4\n");
    EXPECT_EQ(ReadLanParam(works), 0);
    EXPECT_EQ(IP.get(), "192.168.1.50");
    EXPECT_EQ(NetMask.get(), "255.255.255.0");
    EXPECT_EQ(Gateway.get(), "192.168.1.1");
    EXPECT_EQ(DNS.get(), "8.8.4.4");
    EXPECT_EQ(octets(IP_v), (std::array<int, 4>{192, 168, 1, 50}));
    EXPECT_EQ(octets(NetMask_v), (std::array<int, 4>{255, 255, 255, 0}));
    EXPECT_EQ(octets(Gateway_v), (std::array<int, 4>{192, 168, 1, 1}));
    EXPECT_EQ(octets(DNS_v), (std::array<int, 4>{8, 8, 4, 4}));
    EXPECT_EQ(Gateway_none, 0);
    EXPECT_EQ(DNS_none, 0);
    // The whole list is compared, so an additional, missing or reordered progress line fails too.
    EXPECT_EQ(log.progressTexts(),
              (std::vector<std::string>{"ip: 192.168.1.50\n", "NetMask: 255.255.255.0\n",
                                        "gateway: 192.168.1.1\n", "DNS: 8.8.4.4\n",
                                        "ReadLanParam DNS_none=0 Gateway_none=0\n"}));
}

TEST_F(ReadLanParamTest, NoGatewayNoNameServer) {
    // A value no file line supplies, to show whether the octets are touched.
    setOctets(Gateway_v, {7, 7, 7, 7});
    write("address 10.0.0.2\nnetmask 255.0.0.0\n");
    EXPECT_EQ(ReadLanParam(works), 0);
    EXPECT_EQ(Gateway_none, 1);
    EXPECT_EQ(DNS_none, 1);
    EXPECT_EQ(Gateway.get(), "");
    // Without a gateway line the octets keep their former value. Code that uses Gateway_v must
    // therefore look at Gateway_none first.
    EXPECT_EQ(octets(Gateway_v), (std::array<int, 4>{7, 7, 7, 7}));
    EXPECT_TRUE(log.hasProgress("ReadLanParam DNS_none=1 Gateway_none=1\n"));
    // An absent address gets no line of its own in the log; the summary line alone reports it.
    EXPECT_FALSE(log.hasProgress("gateway: \n"));
}

// Indented lines (blanks or tabs), a keyword without its address, a last line without its
// newline and a line of Windows ends are all read as a person would read them.
TEST_F(ReadLanParamTest, LinesAsTheyAreWritten) {
    write(
        "iface eth0 inet static\n"
        "    address 192.168.7.20\n"
        "\tnetmask 255.255.0.0\r\n"
        "gateway\n"
        "# gateway 1.2.3.4\n"
        "nameserver 192.168.7.254");
    EXPECT_EQ(ReadLanParam(works), 0);
    EXPECT_EQ(IP.get(), "192.168.7.20");
    // The carriage return must not become part of the text.
    EXPECT_EQ(NetMask.get(), "255.255.0.0");
    // Neither gateway line counts: one has no address, the other is a comment.
    EXPECT_EQ(Gateway_none, 1);
    EXPECT_EQ(DNS.get(), "192.168.7.254");
    EXPECT_EQ(octets(DNS_v), (std::array<int, 4>{192, 168, 7, 254}));
}

// The first 30 characters end with "13." and the 31st is the 1 of 14, so the last part kept is 1.
// The octets come from the first four parts, far before the cut.
TEST_F(ReadLanParamTest, AddressTextIsCutTo31Characters) {
    write("address 1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17\n");
    EXPECT_EQ(ReadLanParam(works), 0);
    EXPECT_EQ(IP.get(), "1.2.3.4.5.6.7.8.9.10.11.12.13.1");
}

// An octet above 255 would wrap into a byte and name another host: the line is refused with
// one error line naming the file and the line, and the address stays as if it were absent.
TEST_F(ReadLanParamTest, OctetAbove255RefusesItsLine) {
    // As a byte 300 would become 44 and 256 would become 0. The long row of nines exceeds even a
    // 64-bit integer, so the check must survive overflow, and 1000/24 is judged by its leading
    // digits.
    const struct {
        const char* line;
        const AddrText* text;
        const AddrOctets* octets;
    } cases[] = {
        {"address 192.168.1.300", &IP, &IP_v},
        {"netmask 255.255.256.0", &NetMask, &NetMask_v},
        {"gateway 99999999999999999999999.1.1.1", &Gateway, &Gateway_v},
        {"nameserver 8.8.4.1000/24", &DNS, &DNS_v},
    };
    for (const auto& c : cases) {
        reset();
        log.clear();
        write(std::string("auto eth0\n") + c.line + "\n");
        // A refused line does not make the read fail: the result is still 0.
        EXPECT_EQ(ReadLanParam(works), 0);
        EXPECT_EQ(c.text->get(), "") << c.line;
        EXPECT_EQ(octets(*c.octets), (std::array<int, 4>{0, 0, 0, 0})) << c.line;
        const std::string refusal = "/etc/network/interfaces line 2 refused: an octet of " +
                                    std::string(c.line) + " is above 255";
        // The same message goes to both logs, with a newline added for the progress log.
        EXPECT_TRUE(log.hasSystem(kLogError, refusal)) << c.line;
        EXPECT_TRUE(log.hasProgress(refusal + "\n")) << c.line;
    }
    reset();  // a refused gateway or name server is none at all
    write("gateway 1.2.3.256\nnameserver 1.2.3.256\n");
    ReadLanParam(works);
    EXPECT_EQ(Gateway_none, 1);
    EXPECT_EQ(DNS_none, 1);

    // 255 still fits, and a later good line of the same keyword is taken.
    write("address 10.0.0.256\naddress 255.255.255.255\n");
    // The first address line is refused for its 256, yet reading goes on and the second is used.
    EXPECT_EQ(ReadLanParam(works), 0);
    EXPECT_EQ(octets(IP_v), (std::array<int, 4>{255, 255, 255, 255}));
}

// No file is written here, so opening fails with code 2, which is ENOENT.
TEST_F(ReadLanParamTest, MissingFileLeavesTheAddressesZero) {
    Gateway.set("old");
    EXPECT_EQ(ReadLanParam(works), -1);
    EXPECT_EQ(octets(IP_v), (std::array<int, 4>{0, 0, 0, 0}));
    // The old text is gone although nothing could be read, so a failed read does not leave earlier
    // addresses standing as if they were current.
    EXPECT_EQ(Gateway.get(), "");
    // The error is the sole progress line: the addresses and the summary are not reported after a
    // failed open.
    EXPECT_EQ(log.progressTexts(),
              (std::vector<std::string>{
                  "Error opening network connection configuration file. CODE: 2\n"}));
}

}  // namespace
