#pragma once

#include <cstdint>

struct Works;

// What the retry screen's two buttons do for each failed link (failCode).
struct LinkRetry {
    int32_t failCode;
    void (*restart)(Works&);  // Retry: the link's starter
    int cancelFlag;           // Cancel: the setup flag set to '0', or -1: restart as Retry does
};

// The entry of a failure code, or nullptr for a code no link sets.
const LinkRetry* FindLinkRetry(int32_t failCode);

// The retry screen's Retry and Cancel for the pending failCode. Both mark the failure as
// handled first, so that a link that fails again at once leaves its new code standing.
void RetryFailedLink(Works& works);
void CancelFailedLink(Works& works);
