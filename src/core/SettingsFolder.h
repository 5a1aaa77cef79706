#pragma once

#include <sys/types.h>

#include <mutex>
#include <string_view>

struct Works;

// The settings folder is mounted read-only; a writer remounts it read-write for the moment of
// writing. One lock covers remount, write and remount for every writer, since a read-only
// remount by one writer would break another one's write.
std::unique_lock<std::mutex> LockSettingsFolder();

// Remount commands, each logging its failure at error level. Callers hold the lock.
bool RemountSettingsReadWrite(Works& works);
void RemountSettingsReadOnly(Works& works);

enum class SettingsWrite { Written, NotMounted, NotWritten, Held };

// Rewrites one file under the settings folder whole and durably (a power cut leaves the old or
// the new file), remounting around the write. The path is the station's absolute one. A new
// file gets mode; with forceMode the mode is applied to an existing file as well. A file that
// exists but could not be read is not written (Held, logged).
SettingsWrite WriteSettingsFile(Works& works, std::string_view path, std::string_view content,
                                mode_t mode = 0644, bool forceMode = false);

enum class SettingsRead { Read, Missing, Unreadable };

// Reads one file under the settings folder (the station's absolute path). Only Missing means
// there is no such file; any other failure is logged at error level with its cause, and the
// file is held from every write until a later read of it succeeds.
SettingsRead ReadSettingsFile(Works& works, std::string_view path, std::string& content);
