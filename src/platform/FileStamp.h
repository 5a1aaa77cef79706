#pragma once

#include <cstdint>
#include <string>

// What tells one version of a file from another without reading it: the file's identity, its
// size and the time of its last change (to the nanosecond). A file replaced by a rename gets
// a new identity, one rewritten in place a new time.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The file's stamp; false when there is no such file or it cannot be examined.
bool StampOfFile(const std::string& path, FileStamp& stamp);
