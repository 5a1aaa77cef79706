#include "core/LinkRetry.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/PassPhrase.h"
#include "core/Setup.h"
#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "support/TestStation.h"

namespace {

namespace p = setup_pos;

std::atomic<bool> releaseLinks{false};

void holdingLinkEntry(Works&) {
    while (!releaseLinks.load())
        std::this_thread::yield();
}

// The retry screen of each failed link: Retry starts that link's thread, Cancel gives the link
// up by its run flag (the amplifier link cannot be given up and starts again); both send the
// panel back to the operating picture.
TEST(LinkRetry, RetryAndCancelActOnTheLinkThatFailed) {
    TestStation station;
    Works& works = station.works();
    station.writeFile(kPassPhrasePath, "x\n");
    initSetup(works);
    // Each link's body is replaced by one that only holds its thread, so that the case sees
    // which link a button starts.
    works.entries.Linear = holdingLinkEntry;
    works.entries.Cat = holdingLinkEntry;
    works.entries.Serial = holdingLinkEntry;
    works.entries.CatSerial = holdingLinkEntry;
    works.entries.ZIBRead = holdingLinkEntry;
    const struct {
        int32_t failCode;
        int flag;
        StationThread& thread;
        bool cancelRestarts;
    } cases[] = {
        {fail_code::Linear, p::EnableLinear, thrLin, true},
        {fail_code::Cat, p::EnableCAT, thrCat, false},
        {fail_code::Serial, p::SerialLink, thrSer, false},
        {fail_code::CatSerial, p::CatSerialPoll, thrCatSer, false},
        {fail_code::ZibReadFFT, p::EnableFFT, thrFFT, false},
    };
    StationThread* all[] = {&thrLin, &thrCat, &thrSer, &thrCatSer, &thrFFT};
    auto endAll = [&] {
        releaseLinks = true;
        for (StationThread* t : all)
            t->join();
        releaseLinks = false;
    };
    for (const auto& c : cases) {
        for (int flag :
             {p::EnableLinear, p::EnableCAT, p::SerialLink, p::CatSerialPoll, p::EnableFFT})
            works.setup->set(flag, '1');

        works.failCode = c.failCode;
        RetryFailedLink(works);
        EXPECT_EQ(works.failCode.load(), fail_code::Handled) << c.failCode;
        for (StationThread* t : all)
            EXPECT_EQ(t->joinable(), t == &c.thread) << c.failCode;
        endAll();

        works.failCode = c.failCode;
        CancelFailedLink(works);
        EXPECT_EQ(works.failCode.load(), fail_code::Handled) << c.failCode;
        EXPECT_EQ(works.setup->at(c.flag), c.cancelRestarts ? '1' : '0') << c.failCode;
        for (StationThread* t : all)
            EXPECT_EQ(t->joinable(), c.cancelRestarts && t == &c.thread) << c.failCode;
        endAll();
    }
}

}  // namespace
