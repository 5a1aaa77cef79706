/*
 * Replaces, reads, appends to, lists and removes files with direct system calls. A replacement
 * writes and flushes a temporary beside the target, renames it over the target and then flushes
 * the folder. That order matters: a rename that reached the disk ahead of the data could leave a
 * truncated file under the real name. A watch, when given, is told of a step just before it runs.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/UniqueFd.h"

namespace {

bool writeAll(int fd, std::string_view content) {
    // One write may take only part of the bytes, so the rest is offered again until none is left.
    // Empty content succeeds without a call.
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        content.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void announce(FileStepWatch* watch, FileStep step, const std::string& path, int fd = -1,
              std::string_view bytes = {}) {
    if (watch != nullptr) watch->before(step, path, fd, bytes);
}

}  // namespace

std::string DurableTemporaryName(const std::string& path) {
    return path + ".new";
}

// A folder that cannot be opened or flushed is not reported, so ReplaceFileDurably still returns
// true once its rename has succeeded.
void SyncFolderOf(const std::string& path, FileStepWatch* watch) {
    const std::string folderPath = folderOf(path);
    announce(watch, FileStep::SyncFolder, folderPath);
    UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) ::fsync(folder.get());
}

bool WriteTemporaryDurably(const std::string& path, std::string_view content, FileMode fileMode,
                           FileStepWatch* watch) {
    const std::string temporary = DurableTemporaryName(path);
    mode_t mode = fileMode.mode;
    struct stat current {};
    // An existing target hands its permission bits on to the replacement; the mask drops the file
    // type and keeps the set-id and sticky bits. With force, or with no target yet, the caller's
    // mode stands.
    if (!fileMode.force && ::stat(path.c_str(), &current) == 0) mode = current.st_mode & 07777;
    UniqueFd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!file.valid()) return false;
    // The mode given to open is cut by the umask (0664 under 022 becomes 0644) and ignored when a
    // leftover temporary already exists, so it is set explicitly here.
    bool written = ::fchmod(file.get(), mode) == 0;
    if (written) {
        announce(watch, FileStep::Write, temporary, file.get(), content);
        written = writeAll(file.get(), content);
    }
    if (written) {
        announce(watch, FileStep::Sync, temporary);
        written = ::fsync(file.get()) == 0;
    }
    if (!written) {
        file.reset();
        ::unlink(temporary.c_str());
    }
    return written;
}

bool RenameTemporary(const std::string& path, FileStepWatch* watch) {
    announce(watch, FileStep::Rename, path);
    return ::rename(DurableTemporaryName(path).c_str(), path.c_str()) == 0;
}

bool ReplaceFileDurably(const std::string& path, std::string_view content, FileMode fileMode,
                        const std::function<void()>& beforeRename, FileStepWatch* watch) {
    if (!WriteTemporaryDurably(path, content, fileMode, watch)) return false;
    if (beforeRename) beforeRename();
    if (!RenameTemporary(path, watch)) {
        ::unlink(DurableTemporaryName(path).c_str());
        return false;
    }
    SyncFolderOf(path, watch);
    return true;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

bool FileExists(const std::string& path) {
    struct stat s {};
    // Looks at the name itself, so a symbolic link counts even when its target is gone.
    return ::lstat(path.c_str(), &s) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    return ReadWholeFileOrError(path, content) == 0;
}

int ReadWholeFileOrError(const std::string& path, std::string& content) {
    content.clear();
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Zero means success to the callers, so a failure must never return it.
    if (!file.valid()) return errno != 0 ? errno : EIO;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before a later call can change errno; the part already read is then dropped.
            const int error = errno;
            content.clear();
            return error != 0 ? error : EIO;
        }
        if (n == 0) return 0;
        content.append(chunk, static_cast<size_t>(n));
    }
}

bool AppendToFile(const std::string& path, std::string_view header, std::string_view text) {
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    bool created = false;
    if (!file.valid() && errno == ENOENT) {
        // O_EXCL makes the open succeed only for the one that creates the file, so created is a
        // sure sign that the header is still to be written.
        file.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        created = file.valid();
    }
    if (!file.valid()) return false;
    if (created && !writeAll(file.get(), header)) return false;
    return writeAll(file.get(), text);
}

bool RemoveFileIfPresent(const std::string& path, FileStepWatch* watch) {
    announce(watch, FileStep::Remove, path);
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}
