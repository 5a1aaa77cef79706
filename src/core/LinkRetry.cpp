/*
 * Maps each failure code to the starter of its link and to the setup flag that gives it up, so
 * that a new link needs only a new table entry.
 */
#include "core/LinkRetry.h"

#include "core/SetupRecord.h"
#include "core/Threads.h"
#include "core/Works.h"

namespace {

namespace p = setup_pos;

// The amplifier link cannot be given up: its Cancel restarts it too.
constexpr LinkRetry kLinkRetries[] = {
    {fail_code::Linear, StartThreadLinear, -1},
    {fail_code::Cat, StartThreadCAT, p::EnableCAT},
    {fail_code::Serial, StartThreadZIB, p::SerialLink},
    {fail_code::CatSerial, StartThreadCATserial, p::CatSerialPoll},
    {fail_code::ZibReadFFT, StartZibReadFFT, p::EnableFFT},
};

}  // namespace

const LinkRetry* FindLinkRetry(int32_t failCode) {
    for (const LinkRetry& entry : kLinkRetries) {
        if (entry.failCode == failCode) return &entry;
    }
    return nullptr;
}

void RetryFailedLink(Works& works) {
    // The exchange takes the code and marks it handled in one step, before the restart can set a
    // new one. A code without an entry is marked too, and nothing is restarted.
    const LinkRetry* entry = FindLinkRetry(works.failCode.exchange(fail_code::Handled));
    if (entry != nullptr) entry->restart(works);
}

void CancelFailedLink(Works& works) {
    const LinkRetry* entry = FindLinkRetry(works.failCode.exchange(fail_code::Handled));
    if (entry == nullptr) return;
    if (entry->cancelFlag < 0) {
        entry->restart(works);
    } else {
        // The link is only switched off in the setup here, not restarted.
        works.setup->set(entry->cancelFlag, '0');
    }
}
