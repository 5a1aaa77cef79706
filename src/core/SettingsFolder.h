#pragma once

#include <mutex>
#include <string_view>

#include "platform/Files.h"

struct Works;

// The settings folder is mounted read-only; a writer remounts it read-write for the moment of
// writing. One lock covers remount, write and remount for every writer, since a read-only
// remount by one writer would break another one's write.
std::unique_lock<std::mutex> LockSettingsFolder();

// Where a failed read-write remount is reported: the system log, or standard error as well.
enum class RemountReport { Log, LogAndStandardError };

// The two remount commands, spelled here only. Each reports its failure at error level with
// the error number of that very command. Callers hold the lock.
bool RemountSettingsReadWrite(Works& works, RemountReport report = RemountReport::Log);
void RemountSettingsReadOnly(Works& works);

enum class SettingsWrite { Written, NotMounted, NotWritten, Held };

struct SettingsFileWrite {
    FileMode file = {};
    RemountReport report = RemountReport::Log;
};

// Rewrites one file under the settings folder whole and durably (a power cut leaves the old or
// the new file), remounting around the write. The path is the station's absolute one. A file
// that exists but could not be read is not written (Held, logged).
SettingsWrite WriteSettingsFile(Works& works, std::string_view path, std::string_view content,
                                const SettingsFileWrite& how = {});

enum class SettingsRead { Read, Missing, Unreadable };

// Reads one file under the settings folder (the station's absolute path). Only Missing means
// there is no such file; any other failure is logged at error level with its cause, and the
// file is held from every write until a later read of it succeeds.
SettingsRead ReadSettingsFile(Works& works, std::string_view path, std::string& content);
