#pragma once

#include <pthread.h>

// Names the calling thread for top -H, ps -L and gdb (at most 15 characters are kept).
inline void NameThisThread(const char* name) {
    char shortName[16] = {};
    for (int i = 0; i < 15 && name[i] != '\0'; ++i)
        shortName[i] = name[i];
    ::pthread_setname_np(::pthread_self(), shortName);
}
