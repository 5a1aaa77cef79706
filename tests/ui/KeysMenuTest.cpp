// The keys of the settings menu, of the value being edited and of the link failure screen.
#include <gtest/gtest.h>

#include <atomic>

#include "KeysFixture.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "ui/PanelState.h"

namespace {

using KeysMenu = KeysFixture;

TEST_F(KeysMenu, UpAndDownWrapAroundTheMenu) {
    works().screenState = kScreenMenu;
    works().menuIdx = 0;
    shortPress(3);
    EXPECT_EQ(works().menuIdx, 30);
    shortPress(4);
    EXPECT_EQ(works().menuIdx, 0);
    shortPress(4);
    EXPECT_EQ(works().menuIdx, 1);
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenEdit);
}

TEST_F(KeysMenu, EnterOpensNoEditingOfAReadOnlyItem) {
    struct ReadOnlyKept {  // the menu table is the process's own: put it back
        ~ReadOnlyKept() { menuPar[5].items[0].readOnly = 0; }
    } kept;
    menuPar[5].items[0].readOnly = 1;
    works().screenState = kScreenMenu;
    works().menuIdx = 5;
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenMenu);
    menuPar[5].items[0].readOnly = 0;
    shortPress(6);
    EXPECT_EQ(works().screenState, kScreenEdit);
}

TEST_F(KeysMenu, EnterLeavesTheEditForTheScreenItCameFrom) {
    for (uint8_t view : {uint8_t{0}, kViewFlagMemoryTable}) {
        works().screenState = kScreenEdit;
        works().viewFlags = view;
        works().menuIdx = 13;  // a plot setting: ENTER stores nothing
        shortPress(6);
        EXPECT_EQ(works().screenState, view != 0 ? kScreenBank : kScreenMenu);
    }
}

// Plus on "Period (ms)" steps while the value is at most 9,999, so 9,999 gives 10,009 and
// stays there; a held key repeats.
TEST_F(KeysMenu, ThePeriodStepsPast9999OnceAndStops) {
    works().screenState = kScreenEdit;
    works().menuIdx = 2;
    struct Case {
        int key;
        int32_t from, to;
    };
    const Case cases[] = {{5, 9999, 10009}, {5, 10009, 10009}, {4, 20, 10}, {4, 10, 10}};
    for (const Case& c : cases) {
        works().FreqPeriodTime = c.from;
        EXPECT_EQ(longPress(c.key), 1);
        EXPECT_EQ(works().FreqPeriodTime, c.to) << "key " << c.key << " from " << c.from;
    }
    EXPECT_EQ(longPress(2), 0);  // left and right do nothing here
    EXPECT_EQ(works().FreqPeriodTime, 10);
}

std::atomic<int> linkStarts{0};
void countedLink(Works&) {
    ++linkStarts;
}

// Cancel gives up a failed link, except the amplifier link, which it restarts as Retry does.
TEST_F(KeysMenu, CancelRestartsTheAmplifierLinkAndGivesUpTheOthers) {
    namespace p = setup_pos;
    works().entries.Linear = countedLink;
    works().entries.Serial = countedLink;
    works().setup->set(p::EnableLinear, '1');
    struct Case {
        int key;
        int32_t failCode;
        int starts;
        int flag;  // the setup flag that Cancel clears, or -1
    };
    const Case cases[] = {
        {6, fail_code::Linear, 1, -1},
        {5, fail_code::Linear, 1, -1},
        {6, fail_code::Serial, 0, p::SerialLink},
        {5, fail_code::Serial, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " failCode " << c.failCode);
        thrLin.join();
        thrSer.join();
        works().setup->set(p::SerialLink, '1');
        linkStarts = 0;
        works().screenState = kScreenRetry;
        works().failCode = c.failCode;
        shortPress(c.key);
        EXPECT_EQ(works().failCode, fail_code::Handled);
        thrLin.join();
        thrSer.join();
        EXPECT_EQ(linkStarts, c.starts);
        if (c.flag >= 0) {
            EXPECT_TRUE(works().setup->is(c.flag, '0'));
        }
    }
}

}  // namespace
