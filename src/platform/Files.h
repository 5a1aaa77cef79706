#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

// Replaces a file so that a power cut at any moment leaves either the old content or the new,
// never a truncated file: the text goes to a temporary file in the same folder, is flushed to
// the disk, and is renamed over the target. Returns false (target untouched) on any failure.
struct FileMode {
    mode_t mode = 0644;  // of a new file
    bool force = false;  // apply mode to an existing file as well
};
// beforeRename runs once the new content is on the disk, before it replaces the old file.
bool ReplaceFileDurably(const std::string& path, std::string_view content, FileMode mode = {},
                        const std::function<void()>& beforeRename = {});

// The temporary name ReplaceFileDurably writes before the rename.
std::string DurableTemporaryName(const std::string& path);

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& content);
// The same, telling why: 0 when read, else the system error number of the failed open or read
// (ENOENT: there is no such file). content is empty after a failure.
int ReadWholeFileOrError(const std::string& path, std::string& content);

// Appends text to a file, creating it when missing. With header, a new file starts with it.
// A log line lost to a power cut costs only that line, so no flush to the disk.
bool AppendToFile(const std::string& path, std::string_view header, std::string_view text);

// Removes a file as "rm -f" would: a file that is not there is no error.
bool RemoveFileIfPresent(const std::string& path);
