// The receiver's tests run with umockdev's preload library, which puts the emulated receiver
// under libusb. Started without it, the program starts itself again with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPreload[] = "libumockdev-preload.so.0";

void restartWithPreload(char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strstr(preload, "umockdev-preload") != nullptr) return;
    std::string value = preload != nullptr && *preload != '\0'
                            ? std::string(preload) + ":" + kPreload
                            : std::string(kPreload);
    setenv("LD_PRELOAD", value.c_str(), 1);
    // AddressSanitizer wants to be first in the list; with the preload it cannot be.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    options += "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    const char* tsan = std::getenv("TSAN_OPTIONS");
    std::string threads = tsan != nullptr && *tsan != '\0' ? std::string(tsan) + ":" : "";
    threads += "suppressions=" ZIB_RECEIVER_TSAN_SUPPRESSIONS;
    setenv("TSAN_OPTIONS", threads.c_str(), 1);
    // A run that is killed leaves the test bed's folders behind: they go into the build tree.
    setenv("TMPDIR", ZIB_RECEIVER_TMPDIR, 1);
    execv("/proc/self/exe", argv);
    std::perror("restart with umockdev's preload");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing) restartWithPreload(argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
