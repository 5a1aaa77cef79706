/*
 * Rewrites and reads settings files, switching the mount by shell commands around a write. A read
 * decides whether later writes may go ahead: it holds or releases the path in
 * works.unreadableFiles, which a write checks first. The write then takes the lock, remounts
 * read-write, replaces the file and remounts read-only. Reads take no lock and do not remount.
 */
#include "core/SettingsFolder.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "core/Works.h"
#include "platform/Files.h"

namespace {

constexpr const char* kMountReadWrite = "mount -o remount defaults,rw /opt/set";
constexpr const char* kMountReadOnly = "mount -v -n -o remount -r /opt/set";

}  // namespace

std::unique_lock<std::mutex> LockSettingsFolder() {
    // One mutex shared by all callers. It is not recursive, so a thread holding the lock must not
    // call WriteSettingsFile, which takes it again.
    static std::mutex folderMutex;
    return std::unique_lock<std::mutex>(folderMutex);
}

bool RemountSettingsReadWrite(Works& works, RemountReport report) {
    const ShellResult result = works.sys.shell->run(kMountReadWrite);
    if (result.status == 0) return true;
    if (report == RemountReport::LogAndStandardError) {
        LogAndErrPrintf(*works.sys.log, kLogError, ErrEnd::AsLogged,
                        "can't mount rw /opt/set/ error %d", result.error);
    } else {
        LogPrintf(*works.sys.log, kLogError, "can't mount rw /opt/set/ error %d", result.error);
    }
    return false;
}

void RemountSettingsReadOnly(Works& works) {
    const ShellResult result = works.sys.shell->run(kMountReadOnly);
    if (result.status != 0) {
        LogPrintf(*works.sys.log, kLogError, "can't mount ro /opt/set/ error %d", result.error);
    }
}

SettingsWrite WriteSettingsFile(Works& works, std::string_view path, std::string_view content,
                                const SettingsFileWrite& how) {
    if (works.unreadableFiles.held(path)) {
        LogPrintf(*works.sys.log, kLogError, "%.*s could not be read: left as it is",
                  static_cast<int>(path.size()), path.data());
        return SettingsWrite::Held;
    }
    auto lock = LockSettingsFolder();
    if (!RemountSettingsReadWrite(works, how.report)) return SettingsWrite::NotMounted;
    const bool written =
        ReplaceFileDurably(works.sys.paths.of(path), content, how.file, {}, works.sys.fileSteps);
    // Runs after a failed replacement too, so that the folder is not left writable; its own
    // failure is logged but does not change the result.
    RemountSettingsReadOnly(works);
    return written ? SettingsWrite::Written : SettingsWrite::NotWritten;
}

SettingsRead ReadSettingsFile(Works& works, std::string_view path, std::string& content) {
    const int error = ReadWholeFileOrError(works.sys.paths.of(std::string(path)), content);
    // ENOENT also releases the path, so a later write can create the missing file; EACCES, for
    // example, goes on to the hold below.
    if (error == 0 || error == ENOENT) {
        works.unreadableFiles.release(path);
        return error == 0 ? SettingsRead::Read : SettingsRead::Missing;
    }
    works.unreadableFiles.hold(path);
    LogPrintf(*works.sys.log, kLogError, "can't read %.*s: %s (error %d)",
              static_cast<int>(path.size()), path.data(),
              std::error_code(error, std::generic_category()).message().c_str(), error);
    return SettingsRead::Unreadable;
}
