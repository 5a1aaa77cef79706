/*
 * Changes several settings files as one unit that survives a power cut. The new contents go to
 * temporary files first, then a journal naming every change is written, and only then are files
 * renamed or removed; the journal goes last. A cut before the journal leaves the old files in
 * place, and a cut after it is made good by finishJournal, which RecoverSettingsFolder and the
 * next commit both call. All of this runs with the folder's lock held and the folder remounted for
 * writing.
 */
#include "core/SettingsCommit.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "core/Works.h"
#include "platform/Files.h"

namespace {

constexpr const char* kSettingsFolderPath = "/opt/set";
// The space at the end belongs to the word, so that what follows it on the line is exactly the
// file name.
constexpr std::string_view kReplaceWord = "replace ";
constexpr std::string_view kRemoveWord = "remove ";
// Recovery finds leftovers by this ending, so it has to agree with the names that
// DurableTemporaryName gives.
constexpr std::string_view kTemporarySuffix = ".new";

struct JournalEntry {
    bool remove = false;
    std::string name;
};

std::string journalBaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Accepts a file directly in the folder: /opt/set/a.txt passes, /opt/set/sub/a.txt does not. The
// journal keeps only the last part of a path, and recovery puts it back under this folder, so any
// other path would be recovered in the wrong place.
bool isSettingsFolderFile(const std::string& path) {
    const std::string folder = std::string(kSettingsFolderPath) + "/";
    return path.size() > folder.size() && path.starts_with(folder) &&
           path.find('/', folder.size()) == std::string::npos;
}

// A journal names files of the settings folder only, by their plain names: a line that would
// reach outside it, or that a cut garbled, names nothing.
bool journalNameFits(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// One line for each change, in order: removing /opt/set/a.txt becomes "remove a.txt".
std::string journalText(const std::vector<SettingsChange>& changes) {
    std::string text;
    for (const SettingsChange& change : changes) {
        text.append(change.remove ? kRemoveWord : kReplaceWord);
        text.append(journalBaseName(change.path)).push_back('\n');
    }
    return text;
}

std::vector<JournalEntry> parseJournal(std::string_view text) {
    std::vector<JournalEntry> entries;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // A last line without a line end is still read, as npos takes the rest of the text. Lines
        // with neither word are skipped, not treated as an error.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        JournalEntry entry;
        if (line.starts_with(kRemoveWord)) {
            entry.remove = true;
            line.remove_prefix(kRemoveWord.size());
        } else if (line.starts_with(kReplaceWord)) {
            line.remove_prefix(kReplaceWord.size());
        } else {
            continue;
        }
        if (!journalNameFits(line)) continue;
        entry.name = line;
        entries.push_back(entry);
    }
    return entries;
}

std::string settingsFolderFile(Works& works, std::string_view name) {
    return works.sys.paths.of(std::string(kSettingsFolderPath) + "/" + std::string(name));
}

// Carries out the change a journal names: what was renamed or removed before the cut is done
// already, the rest is done now. Then the journal goes. False when a journal is left that
// could not be read: its temporary files are then the only copy of the change. Callers hold
// the folder's lock.
bool finishJournal(Works& works) {
    FileStepWatch* watch = works.sys.fileSteps;
    const std::string journal = works.sys.paths.of(kSettingsJournalPath);
    std::string text;
    const int error = ReadWholeFileOrError(journal, text);
    // No journal means no change was under way, which counts as success.
    if (error == ENOENT) return true;
    if (error != 0) {
        LogPrintf(*works.sys.log, kLogError, "can't read %s (error %d): change left unfinished",
                  kSettingsJournalPath, error);
        return false;
    }
    const std::vector<JournalEntry> entries = parseJournal(text);
    for (const JournalEntry& entry : entries) {
        const std::string path = settingsFolderFile(works, entry.name);
        if (entry.remove) {
            // Repeating a step does no harm: a file already removed is passed over, and a rename
            // already done has left no temporary file to find.
            RemoveFileIfPresent(path, watch);
        } else if (FileExists(DurableTemporaryName(path))) {
            RenameTemporary(path, watch);
        }
    }
    // The renames and removals must be on the disk before the journal goes; otherwise a cut could
    // lose both them and the list needed to repeat them.
    SyncFolderOf(journal, watch);
    RemoveFileIfPresent(journal, watch);
    SyncFolderOf(journal, watch);
    LogPrintf(*works.sys.log, kLogInfo,
              "%s: finished a change of %zu settings files that a power cut interrupted",
              kSettingsJournalPath, entries.size());
    return true;
}

// Takes back the temporary files of the first count paths. When the third change fails to write, i
// is 2 and those of the first two are removed.
void dropCommitTemporaries(const std::vector<std::string>& paths, size_t count) {
    for (size_t i = 0; i < count && i < paths.size(); ++i)
        RemoveFileIfPresent(DurableTemporaryName(paths[i]));
}

SettingsWrite commitLocked(Works& works, const std::vector<SettingsChange>& changes) {
    FileStepWatch* watch = works.sys.fileSteps;
    Log& log = *works.sys.log;
    const std::string journal = works.sys.paths.of(kSettingsJournalPath);
    // One left by a start that could not remount comes first: a new journal would replace it.
    if (!finishJournal(works)) return SettingsWrite::NotWritten;

    std::vector<std::string> paths;
    for (const SettingsChange& change : changes)
        paths.push_back(works.sys.paths.of(change.path));
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].remove) continue;
        if (!WriteTemporaryDurably(paths[i], changes[i].content, {}, watch)) {
            LogPrintf(log, kLogError, "can't write %s", changes[i].path.c_str());
            dropCommitTemporaries(paths, i);
            return SettingsWrite::NotWritten;
        }
    }
    // The new files' names are on the disk before the journal can name them.
    SyncFolderOf(journal, watch);
    // This is the point of no return. Until the journal is in place a failure drops the temporary
    // files and the settings stay as they were; from here on the change is carried forward, never
    // back.
    if (!ReplaceFileDurably(journal, journalText(changes), {}, {}, watch)) {
        LogPrintf(log, kLogError, "can't write %s", kSettingsJournalPath);
        dropCommitTemporaries(paths, paths.size());
        return SettingsWrite::NotWritten;
    }

    bool complete = true;
    // A failed step does not stop the loop, so as much as possible is done now. NotWritten after
    // this point can therefore mean that some of the files have already changed.
    for (size_t i = 0; i < changes.size(); ++i) {
        const bool done = changes[i].remove ? RemoveFileIfPresent(paths[i], watch)
                                            : RenameTemporary(paths[i], watch);
        if (!done) {
            LogPrintf(log, kLogError, "can't %s %s", changes[i].remove ? "remove" : "replace",
                      changes[i].path.c_str());
            complete = false;
        }
    }
    SyncFolderOf(journal, watch);
    // Unfinished, the journal stays: the next start carries out the rest.
    if (!complete) return SettingsWrite::NotWritten;
    RemoveFileIfPresent(journal, watch);
    SyncFolderOf(journal, watch);
    for (const SettingsChange& change : changes) {
        if (change.remove) works.unreadableFiles.release(change.path);  // gone: a save makes it
    }
    return SettingsWrite::Written;
}

}  // namespace

// Every change is checked before the lock is taken and anything is written, so one path that does
// not fit refuses the whole group. A file held as unreadable may be removed but not replaced.
SettingsWrite CommitSettingsFiles(Works& works, const std::vector<SettingsChange>& changes,
                                  RemountReport report) {
    for (const SettingsChange& change : changes) {
        if (!isSettingsFolderFile(change.path)) {
            LogPrintf(*works.sys.log, kLogError, "%s is no settings file: nothing changed",
                      change.path.c_str());
            return SettingsWrite::NotWritten;
        }
        if (!change.remove && works.unreadableFiles.held(change.path)) {
            LogPrintf(*works.sys.log, kLogError, "%s could not be read: left as it is",
                      change.path.c_str());
            return SettingsWrite::Held;
        }
    }
    // The lock lasts until the return and so covers both remounts: no other holder of it can find
    // the folder turned read-only in the middle of its work.
    auto lock = LockSettingsFolder();
    if (!RemountSettingsReadWrite(works, report)) return SettingsWrite::NotMounted;
    const SettingsWrite result = commitLocked(works, changes);
    RemountSettingsReadOnly(works);
    return result;
}

// Finishes a journalled change first and only then clears leftover temporary files, because until
// the journal is done those files hold the new contents.
void RecoverSettingsFolder(Works& works) {
    const std::string folder = works.sys.paths.of(kSettingsFolderPath);
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const std::string& name : FolderEntries(folder)) {
            if (name.size() > kTemporarySuffix.size() && name.ends_with(kTemporarySuffix))
                names.push_back(name);
        }
        return names;
    };
    // With no journal and no leftovers the folder is not remounted at all.
    if (!FileExists(works.sys.paths.of(kSettingsJournalPath)) && leftovers().empty()) return;

    auto lock = LockSettingsFolder();
    if (!RemountSettingsReadWrite(works)) return;
    // What is left after the journal was never decided: the files it would have replaced stay
    // as they are.
    const bool decidedChangesDone = finishJournal(works);
    // The folder is listed again here, after finishJournal has renamed the files it needed. If the
    // journal could not be read the list is empty and every temporary file stays.
    for (const std::string& name : decidedChangesDone ? leftovers() : std::vector<std::string>{}) {
        RemoveFileIfPresent(folder + "/" + name, works.sys.fileSteps);
        LogPrintf(*works.sys.log, kLogInfo, "removed %s/%s, left by a write a power cut stopped",
                  kSettingsFolderPath, name.c_str());
    }
    SyncFolderOf(works.sys.paths.of(kSettingsJournalPath), works.sys.fileSteps);
    RemountSettingsReadOnly(works);
}
