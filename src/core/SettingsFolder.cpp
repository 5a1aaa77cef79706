#include "core/SettingsFolder.h"

#include "core/Works.h"
#include "platform/Files.h"

namespace {

constexpr const char* kMountReadWrite = "mount -o remount defaults,rw /opt/set";
constexpr const char* kMountReadOnly = "mount -v -n -o remount -r /opt/set";

}  // namespace

std::unique_lock<std::mutex> LockSettingsFolder() {
    static std::mutex folderMutex;
    return std::unique_lock<std::mutex>(folderMutex);
}

bool RemountSettingsReadWrite(Works& works) {
    const ShellResult result = works.sys.shell->run(kMountReadWrite);
    if (result.status == 0) return true;
    LogPrintf(*works.sys.log, kLogError, "can't mount rw /opt/set/ error %d", result.error);
    return false;
}

void RemountSettingsReadOnly(Works& works) {
    const ShellResult result = works.sys.shell->run(kMountReadOnly);
    if (result.status != 0) {
        LogPrintf(*works.sys.log, kLogError, "can't mount ro /opt/set/ error %d", result.error);
    }
}

SettingsWrite WriteSettingsFile(Works& works, std::string_view path, std::string_view content,
                                mode_t mode, bool forceMode) {
    auto lock = LockSettingsFolder();
    if (!RemountSettingsReadWrite(works)) return SettingsWrite::NotMounted;
    const bool written = ReplaceFileDurably(works.sys.paths.of(path), content, {mode, forceMode});
    RemountSettingsReadOnly(works);
    return written ? SettingsWrite::Written : SettingsWrite::NotWritten;
}
