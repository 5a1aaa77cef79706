/*
 * Steps through byte strings with utf8_get_next_char and checks validity, code point and bytes
 * consumed at each step. decodeAll turns a string into its list of steps, which is compared first
 * with a table worked out by hand. The same list is then compared with Python's decoder over a
 * generated corpus: the strings go out as lines of hexadecimal, a small script decodes them, and
 * its output is read back line by line in the same order. That last test needs /usr/bin/python3
 * and a writable temporary directory.
 */
#include "display/UTF8.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Shell.h"
#include "support/TestStation.h"

namespace {

// The outcome of one call. An invalid step has code point 0, and its advance is the number of
// bytes given up together, as in {0, 0, 2} for a three-byte sequence cut after two.
struct Step {
    int valid;
    uint32_t codePoint;
    size_t advance;
};

std::vector<Step> decodeAll(const std::string& bytes) {
    std::vector<Step> steps;
    const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t position = 0;
    // Neither start value is what a first step should give, so a decoder that left a result
    // unwritten would show up in the comparison.
    int valid = -1;
    uint32_t codePoint = 123;
    for (;;) {
        const size_t before = position;
        // Only -1 ends the loop, so every other call has to move position forward.
        if (utf8_get_next_char(text, bytes.size(), &position, &valid, &codePoint) == -1) break;
        steps.push_back({valid, codePoint, position - before});
    }
    // A sequence cut short by the end must not carry the position past it.
    EXPECT_EQ(position, bytes.size());
    return steps;
}

// Comparing vectors of steps needs this operator, and googletest finds PrintTo by its argument's
// namespace, so both stay beside Step.
bool operator==(const Step& a, const Step& b) {
    return a.valid == b.valid && a.codePoint == b.codePoint && a.advance == b.advance;
}
void PrintTo(const Step& s, std::ostream* os) {
    *os << "{" << s.valid << ", U+" << std::hex << s.codePoint << std::dec << ", " << s.advance
        << "}";
}

TEST(Utf8, CasesOfTheStrictDecoder) {
    const Step bad1{0, 0, 1};
    // Bytes that could still begin a good character fail together: E2 82 before "A" is one step of
    // 2, and the "A" survives. In E0 80 80 the second byte can't follow the first, so each byte
    // fails alone.
    const struct {
        std::string bytes;
        std::vector<Step> steps;
    } cases[] = {
        {"", {}},
        {"A", {{1, 'A', 1}}},
        {"\xC2\xB0"
         "C",
         {{1, 0xB0, 2}, {1, 'C', 1}}},
        {"\xE2\x82\xAC", {{1, 0x20AC, 3}}},
        {"\xF0\x9F\x93\xBB", {{1, 0x1F4FB, 4}}},
        {"\xF4\x8F\xBF\xBF", {{1, 0x10FFFF, 4}}},
        {"\xC0", {bad1}},
        {"\xC1\xBF", {bad1, bad1}},
        {"\xF5", {bad1}},
        {"\xFF", {bad1}},
        {"\x80", {bad1}},
        {"\xED\xA0\x80", {bad1, bad1, bad1}},  // a surrogate
        {"\xE0\x80\x80", {bad1, bad1, bad1}},  // overlong
        {"\xE2\x82", {{0, 0, 2}}},             // ends within the sequence
        {"\xE2\x82"
         "A",
         {{0, 0, 2}, {1, 'A', 1}}},
        {"\xF0\x9F\x93", {{0, 0, 3}}},
        {"\xF0\x80\x80\x80", {bad1, bad1, bad1, bad1}},
        {"\xF4\x90\x80\x80", {bad1, bad1, bad1, bad1}},  // above U+10FFFF
        {"\xC2"
         "A",
         {bad1, {1, 'A', 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeAll(c.bytes), c.steps) << testing::PrintToString(c.bytes);
}

TEST(Utf8, EndOfTextChangesNothingButTheResults) {
    const unsigned char text[] = "x";
    // Position equals the length, so this call is already at the end. The 0 and 77 differ from the
    // expected 1 and 0, which proves that both results are written.
    size_t position = 1;
    int valid = 0;
    uint32_t codePoint = 77;
    EXPECT_EQ(utf8_get_next_char(text, 1, &position, &valid, &codePoint), -1);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(codePoint, 0u);
}

// Malformed input of every kind: random bytes biased toward lead and continuation bytes,
// and pieces of good sequences cut short.
std::vector<std::string> malformedCorpus() {
    std::vector<std::string> corpus;
    // The fixed seed and the standard's exact definition of this generator give the same corpus on
    // every run.
    std::mt19937 random(20260417);
    const std::vector<unsigned char> interesting = {
        0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
        0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
    for (int n = 0; n < 400; ++n) {
        std::string s;
        const int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            // About one byte in three is drawn from all 256 values, the others from the list
            // above.
            s.push_back(static_cast<char>(
                random() % 3 == 0 ? random() % 256 : interesting[random() % interesting.size()]));
        }
        corpus.push_back(s);
    }
    const std::string good = "\xC2\xB0\xE2\x82\xAC\xF0\x9F\x93\xBB\xED\x9F\xBF";
    // Rotates the 12 good bytes by 1 to 11. Cuts at 2, 5 and 9 fall between characters and stay
    // well formed; the others split one, leaving its tail in front and its head at the end.
    for (size_t cut = 1; cut < good.size(); ++cut)
        corpus.push_back(good.substr(cut) + good.substr(0, cut));
    return corpus;
}

// Bytes as hexadecimal digits, two a byte.
std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    // The loop variable must be unsigned: a negative char would give a negative index. 0xC2
    // becomes "c2".
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

// Python's decoder replaces each maximal ill-formed subpart by one U+FFFD, as ours gives one
// invalid character: both must see the same characters in every input.
TEST(Utf8, AgreesWithAnIndependentDecoderOnMalformedInput) {
    TempRoot root;
    const std::vector<std::string> corpus = malformedCorpus();
    const std::string input = root.path() + "/corpus.txt";
    {
        // The inner block closes the file, and so flushes it, before Python reads it. Hexadecimal
        // keeps one string to a line even when it contains a newline byte.
        std::ofstream out(input);
        for (const auto& s : corpus)
            out << hexOf(s) << "\n";
    }
    const std::string script =
        "import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    text = bytes.fromhex(line.strip()).decode('utf-8', 'replace')\n"
        "    print(' '.join('%x' % ord(c) for c in text))\n";
    const std::string scriptPath = root.path() + "/decode.py";
    std::ofstream(scriptPath) << script;
    SystemShell shell;
    std::string output;
    ASSERT_EQ(shell.read("/usr/bin/python3 " + scriptPath + " " + input, output).status, 0);
    std::istringstream lines(output);
    int replacements = 0, theirs = 0;
    for (const auto& s : corpus) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::ostringstream ours;
        bool first = true;
        for (const Step& step : decodeAll(s)) {
            // Written like the script's '%x': C2 41 gives "fffd 41" on both sides.
            ours << (first ? "" : " ") << std::hex << (step.valid ? step.codePoint : 0xFFFD);
            first = false;
            replacements += step.valid ? 0 : 1;
        }
        std::istringstream tokens(line);
        for (std::string token; tokens >> token;)
            theirs += token == "fffd" ? 1 : 0;
        EXPECT_EQ(ours.str(), line) << hexOf(s);
    }
    // A genuine U+FFFD would print the same on both sides but count only in theirs, so this also
    // requires a corpus without one.
    EXPECT_EQ(replacements, theirs);
    EXPECT_GT(replacements, 500);  // the corpus really is malformed
}

}  // namespace
