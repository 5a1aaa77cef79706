/*
 * Sets and reads the calling thread's name through pthread, cutting it first because
 * pthread_setname_np refuses a name that is too long.
 */
#include "platform/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace {
constexpr size_t kKernelNameMax = 15;  // without the terminating zero
}

void SetThisThreadName(const char* name) {
    if (name == nullptr) return;
    char cut[kKernelNameMax + 1] = {};
    std::strncpy(cut, name, kKernelNameMax);
    pthread_setname_np(pthread_self(), cut);
}

std::string ThisThreadName() {
    char name[kKernelNameMax + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
    return name;
}
