#pragma once

#include <string>
#include <vector>

#include "core/SettingsFolder.h"

struct Works;

// One file of a change of several settings files: replaced by content, or removed. The path
// is the station's absolute one, in the settings folder.
struct SettingsChange {
    std::string path;
    bool remove = false;
    std::string content;
};

// Changes several files of the settings folder as one, so that a power cut at any moment
// leaves every one of them old or every one new: each new content goes to its temporary file
// first; then a journal naming the changes is written durably; then the files are renamed
// and removed; then the journal goes. A cut before the journal leaves temporary files only
// (removed at the next start), a cut after it is finished at the next start
// (RecoverSettingsFolder). Remounts around the whole change. A file to replace that exists
// but could not be read holds the whole change back (Held, logged).
SettingsWrite CommitSettingsFiles(Works& works, const std::vector<SettingsChange>& changes,
                                  RemountReport report = RemountReport::Log);

// The journal of a change in progress; a file of the settings folder.
constexpr const char* kSettingsJournalPath = "/opt/set/pending.txt";

// At start-up, before any settings file is read: finishes the change whose journal a power
// cut left, then removes every temporary file a cut left in the settings folder. Remounts only
// when there is something to do.
void RecoverSettingsFolder(Works& works);
