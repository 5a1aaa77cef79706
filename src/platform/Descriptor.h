#pragma once

#include <sys/types.h>

#include <cstddef>

// One write call to a descriptor that another part of the station opened and owns.
ssize_t WriteDescriptor(int fd, const void* data, size_t size);
