/*
 * Checks which pass phrase readSetup puts in force when its file is missing, valid, unreadable or
 * unusable. Each case gives a new TestStation the file it needs, runs readSetup and then looks at
 * wsPassPhrase, the log and, except for the valid file, what is left on disk.
 */
#include "core/PassPhrase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/Setup.h"
#include "support/TestStation.h"

namespace {

// The mask drops the file type bits, so that a regular file compares equal to 0600. A failed stat
// leaves the zeroed struct, and 0 matches no expected mode.
mode_t modeOf(const std::string& path) {
    struct stat s {};
    ::stat(path.c_str(), &s);
    return s.st_mode & 07777;
}

// Matches any part of a line, in the system log and in the progress texts alike, so a phrase
// embedded in a longer message is found too.
bool logMentions(const TestStation& station, const std::string& text) {
    auto& log = const_cast<TestStation&>(station).log();
    for (const auto& line : log.systemLines()) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    for (const auto& line : log.progressTexts()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(PassPhrase, MissingFileIsCreatedForTheOwnerOnlyWithTheDefault) {
    TestStation station;
    readSetup(station.works());
    EXPECT_EQ(station.works().wsPassPhrase.get(), "tandivelurak");
    EXPECT_EQ(station.readFile(kPassPhrasePath), "tandivelurak\n");
    EXPECT_EQ(modeOf(station.file(kPassPhrasePath)), 0600u);
    EXPECT_FALSE(logMentions(station, "tandivelurak"));
}

TEST(PassPhrase, InstallationValueIsUsedAndNeverLogged) {
    TestStation station;
    // The expected value has neither the carriage return nor the line feed, while the spaces
    // inside stay.
    station.writeFile(kPassPhrasePath, "hill top 4 stations\r\n");
    readSetup(station.works());
    EXPECT_EQ(station.works().wsPassPhrase.get(), "hill top 4 stations");
    EXPECT_FALSE(logMentions(station, "hill top"));
}

// A phrase file that exists but cannot be used never lets the public factory phrase in: no
// phrase is in force until the owner mends the file, which is left as it is.
TEST(PassPhrase, UnreadableFilePutsNoPhraseInForceAndIsLeftAsItIs) {
    TestStation station;
    // An existing setup file keeps readSetup from creating one, whose remount commands would break
    // the check for an empty shell below.
    station.writeFile("/opt/set/setup.txt", "");
    std::filesystem::create_directory(station.file(kPassPhrasePath));
    readSetup(station.works());
    EXPECT_EQ(station.works().wsPassPhrase.get(), "");
    EXPECT_TRUE(station.log().hasSystem(
        kLogError, "can't read /opt/set/passphrase.txt: Is a directory (error 21)"));
    EXPECT_TRUE(station.log().hasSystem(
        kLogError,
        "/opt/set/passphrase.txt holds no usable pass phrase: no remote login until it does"));
    EXPECT_TRUE(station.shell().commands().empty());
    EXPECT_TRUE(std::filesystem::is_directory(station.file(kPassPhrasePath)));
}

TEST(PassPhrase, UnusableFilePutsNoPhraseInForce) {
    // In turn: no content, a bare line end, 126 plain characters, a control character, and a
    // letter outside ASCII.
    for (const std::string& content :
         {std::string(""), std::string("\n"), std::string(126, 'x'), std::string("bad\x01phrase\n"),
          std::string("h\xC3\xBCgel\n")}) {
        TestStation station;
        station.writeFile(kPassPhrasePath, content);
        readSetup(station.works());
        EXPECT_EQ(station.works().wsPassPhrase.get(), "") << content;
        EXPECT_TRUE(station.log().hasSystem(
            kLogError,
            "/opt/set/passphrase.txt holds no usable pass phrase: no remote login until it does"));
        EXPECT_EQ(station.readFile(kPassPhrasePath), content);
    }
}

}  // namespace
