/*
 * Fills a stamp from one stat call, which follows symbolic links, so the stamp describes a link's
 * target.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

bool StampOfFile(const std::string& path, FileStamp& stamp) {
    struct stat status {};
    // On failure stamp keeps what it held before.
    if (::stat(path.c_str(), &status) != 0) return false;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.size = static_cast<int64_t>(status.st_size);
    stamp.changedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
    stamp.changedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
    return true;
}
