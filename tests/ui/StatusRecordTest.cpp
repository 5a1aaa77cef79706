/*
 * Fills the station's state, has CreaBufferDiStato write the status record and checks the text by
 * character position. The record has a fixed length and no separators, so a field is known only by
 * its place, and padding and cutting matter as much as the values. Each test goes through
 * record(), which also checks the closing zero.
 */
#include "ui/StatusRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Works.h"
#include "faults/Faults.h"
#include "support/TestStation.h"

namespace {

class StatusRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        InitFaultTable(works);
        works.faultMute = 0;  // as once the start-up mute is over
        // The table is shared, so its row count is changed under its lock. All rows are put in use
        // here, and one test lowers the count again.
        std::lock_guard lock(works.tabAntennaMut);
        works.tabAntennaCount = kBandRows;
    }
    std::string record() {
        // One byte more than the record, for the closing zero. The '#' filling makes a place that
        // was not written stand out in a comparison.
        char buffer[kStatusRecordLength + 1];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        CreaBufferDiStato(works, buffer);
        EXPECT_EQ(buffer[kStatusRecordLength], '\0');
        // The length is given so that a zero byte inside the record would not shorten the string
        // and move the positions.
        return std::string(buffer, kStatusRecordLength);
    }

    TestStation station;
    // Declared after station because it is bound to the works inside it, and members are
    // initialised in the order of declaration.
    Works& works = station.works();
};

// A 60 W unit on 20 m through the transceiver link, every field at a value of its own.
TEST_F(StatusRecord, EveryFieldAtItsPlaceAndWidth) {
    works.freq = 14'074'000;
    works.ModeWorkIdx = 1;
    works.Attenuator = 2;
    works.antenna = 1;
    works.byPassAmpl = 1;
    works.TUNEenabled = 0;
    works.byPassATU = 0;
    works.tuneState = 1;
    works.swr = 1.5f;
    works.fwd = 45.25f;
    works.pwrIn = 2.5f;
    works.temp1 = 38.44f;
    works.temp2 = 41.26f;
    works.powerModel = '0';
    works.boardData[3] = 140;  // 140 × 3.3 × 118 / 255 / 18 = 11.88 V
    works.rawCurrent = 2048;   // half of 14.05 A
    works.NumBanco = 7;
    //                  0   4     10    16    22    28  32  36  40 42
    EXPECT_EQ(record(), std::string("20m 1211T1") + "001.50" + "045.25" + "002.50" + "41.3" +
                            "11.9" + "07.0" + "07" + "0" + "0");
}

TEST_F(StatusRecord, BandNameOfTheFirstMatchingRowOrDashes) {
    {
        std::lock_guard lock(works.tabAntennaMut);
        // Eight bytes take the closing zero along with the seven characters. The record has room
        // for four, so "160m" is expected.
        std::memcpy(works.tabAntenna[0].band, "160mLon", 8);  // 7 characters, the most
    }
    const struct {
        int32_t freq;
        // Short names are filled up with spaces to four places. The upper limit belongs to the
        // band: 7300000 is still 40 m, one hertz more gives dashes.
        const char* name;
    } cases[] = {
        {1'800'000, "160m"}, {7'000'000, "40m "},  {7'300'000, "40m "},  {7'300'001, "----"},
        {0, "----"},         {50'100'000, "6m  "}, {21'200'000, "15m "},
    };
    for (const auto& c : cases) {
        works.freq = c.freq;
        EXPECT_EQ(record().substr(0, 4), c.name) << c.freq;
    }
    {
        std::lock_guard lock(works.tabAntennaMut);
        works.tabAntennaCount = 3;  // rows in use: 160 m, 80 m and 60 m
    }
    // The 40 m row is still in the table but lies beyond the count, so it must not be found.
    works.freq = 7'100'000;
    EXPECT_EQ(record().substr(0, 4), "----");
}

TEST_F(StatusRecord, ModeAndTunerCharacters) {
    const struct {
        int mode;
        uint8_t tuneEnabled, byPass;
        char modeChar, tunerChar;
    } cases[] = {
        {0, 0, 0, '0', 'T'},    {1, 0, 1, '1', 'B'},     {2, 0x80, 1, '2', 'N'},
        {3, 0x81, 0, '0', 'N'}, {-1, 0x01, 0, '0', 'T'},
    };
    for (const auto& c : cases) {
        works.ModeWorkIdx = c.mode;
        works.TUNEenabled = c.tuneEnabled;
        works.byPassATU = c.byPass;
        const std::string r = record();
        EXPECT_EQ(r[4], c.modeChar) << c.mode;
        EXPECT_EQ(r[8], c.tunerChar) << int(c.tuneEnabled) << " " << int(c.byPass);
    }
}

// Character 42 is '0' with no fault, else the raw byte of the last listed code plus one.
TEST_F(StatusRecord, LastFaultCharacter) {
    const struct {
        std::vector<int> faults;
        char expected;
    } cases[] = {
        {{}, '0'}, {{4, 1}, 2}, {{1, 4}, 5}, {{0}, 1}, {{24}, 25}, {{22, 24, 3}, 4},
    };
    for (const auto& c : cases) {
        for (int code = 0; code < kFaultCodes; ++code)
            DeleteErrore(works, code);
        for (int code : c.faults)
            AddErrore(works, code);
        const std::string r = record();
        EXPECT_EQ(r[42], c.expected) << c.faults.size();
        EXPECT_EQ(r[43], '0');
    }
}

// A value wider than its field is cut to it: the fields after it keep their places.
TEST_F(StatusRecord, TooWideValueKeepsTheLaterFieldsInPlace) {
    works.freq = 0;
    works.fwd = 1234.5f;
    works.NumBanco = 123;
    const std::string r = record();
    // With two decimals the value is "1234.50", seven characters for six places, so the last one
    // is dropped. The bank 123 loses its last digit in the same way.
    EXPECT_EQ(r.substr(16, 6), "1234.5");
    EXPECT_EQ(r.substr(22, 6), "000.00");
    EXPECT_EQ(r.substr(40, 2), "12");
    EXPECT_EQ(r[42], '0');
}

}  // namespace
