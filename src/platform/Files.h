#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The single steps of the durable file operations below. The unit watches none; a test form
// of the platform watches them to see what a power cut after any one of them leaves on the
// disk: its before() may end the operation there by throwing, and for a Write it may first
// write part of the bytes to fd itself, as a cut in the middle of a write would.
enum class FileStep { Write, Sync, Rename, Remove, SyncFolder };
class FileStepWatch {
  public:
    virtual ~FileStepWatch() = default;
    // fd and bytes only for a Write (else -1 and empty).
    virtual void before(FileStep step, const std::string& path, int fd, std::string_view bytes) = 0;
};

// Replaces a file so that a power cut at any moment leaves either the old content or the new,
// never a truncated file: the text goes to a temporary file in the same folder, is flushed to
// the disk, and is renamed over the target. Returns false (target untouched) on any failure.
struct FileMode {
    mode_t mode = 0644;  // of a new file
    bool force = false;  // apply mode to an existing file as well
};
// beforeRename runs once the new content is on the disk, before it replaces the old file.
bool ReplaceFileDurably(const std::string& path, std::string_view content, FileMode mode = {},
                        const std::function<void()>& beforeRename = {},
                        FileStepWatch* watch = nullptr);

// The two halves of ReplaceFileDurably, for changes of several files that must land together:
// the temporary file written whole and flushed (removed again on failure), and its rename over
// the target (no folder flush: see SyncFolderOf).
bool WriteTemporaryDurably(const std::string& path, std::string_view content, FileMode mode = {},
                           FileStepWatch* watch = nullptr);
bool RenameTemporary(const std::string& path, FileStepWatch* watch = nullptr);
// Flushes the folder of path, so that the names created, renamed or removed in it are on the
// disk.
void SyncFolderOf(const std::string& path, FileStepWatch* watch = nullptr);
// The names in a folder ("." and ".." aside); empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);
bool FileExists(const std::string& path);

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
bool RemoveFileIfPresent(const std::string& path, FileStepWatch* watch = nullptr);
