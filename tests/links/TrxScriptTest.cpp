/*
 * Checks which script steps, written as seconds, a colon, an action and an optional =value, each
 * of the two simulated peers accepts, and what a parsed step holds.
 */
#include "sim/trx/TrxScript.h"

#include <gtest/gtest.h>

namespace {

TEST(TrxScript, StepsOfBothPeers) {
    const struct {
        const char* text;
        bool trx, ft817;
    } cases[] = {
        {"3:freq=7074000", true, true}, {"1.5:stop", true, false},
        {"2:garbage=500", true, false}, {"0:silent", false, true},
        {"4:badnibble", false, true},   {"freq=1", false, false},
        {"-1:stop", false, false},      {"2:stop=1", false, false},
        {"2:fly", false, false},        {"2:an=1", true, false},
        {"2:an=0", true, false},        {"2:an=2", false, false},
        {"2:an", false, false},
    };
    // Both parsers get the same text, since a step may suit one peer alone: garbage passes only
    // for the transceiver, silent only for the FT-817.
    for (const auto& c : cases) {
        TrxScriptStep step;
        EXPECT_EQ(ParseTrxScriptStep(c.text, step), c.trx) << c.text;
        EXPECT_EQ(ParseFt817ScriptStep(c.text, step), c.ft817) << c.text;
    }
    TrxScriptStep step;
    ASSERT_TRUE(ParseTrxScriptStep("2.5:vfo=B", step));
    EXPECT_DOUBLE_EQ(step.atSeconds, 2.5);
    EXPECT_EQ(step.action, "vfo");
    EXPECT_EQ(step.value, "B");
}

}  // namespace
