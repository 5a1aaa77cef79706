/*
 * Puts the pass phrase from its settings file in force, or none at all. ReadSettingsFile tells a
 * missing file from an unreadable one, and only the missing one leads to the factory phrase.
 */
#include "core/PassPhrase.h"

#include <algorithm>
#include <string>

#include "core/SettingsFolder.h"
#include "core/Works.h"
#include "platform/Files.h"

namespace {

// Accepts 1 to kMaxPassPhrase characters from 0x20 to 0x7E, so spaces count but tabs and accented
// letters do not.
bool usable(std::string_view phrase) {
    return !phrase.empty() && phrase.size() <= kMaxPassPhrase &&
           std::all_of(phrase.begin(), phrase.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

bool ReadPassPhrase(Works& works) {
    std::string content;
    const SettingsRead read = ReadSettingsFile(works, kPassPhrasePath, content);
    if (read == SettingsRead::Missing) {
        const std::string file = std::string(kDefaultPassPhrase) + "\n";
        const SettingsFileWrite ownerOnly{.file = {.mode = 0600, .force = true}};
        // The result decides only whether a line is logged: the factory phrase is in force even
        // when the file could not be created.
        if (WriteSettingsFile(works, kPassPhrasePath, file, ownerOnly) == SettingsWrite::Written) {
            LogPrintf(*works.sys.log, kLogInfo, "%s created with the default pass phrase",
                      kPassPhrasePath);
        }
        works.wsPassPhrase.set(kDefaultPassPhrase);
        return true;
    }
    std::string_view phrase(content);
    // Only the first line counts. Without a line end, find gives npos and the whole content is
    // taken; a carriage return before the line end is dropped.
    phrase = phrase.substr(0, phrase.find('\n'));
    if (!phrase.empty() && phrase.back() == '\r') phrase.remove_suffix(1);
    if (read == SettingsRead::Unreadable || !usable(phrase)) {
        // An unreadable file has its cause logged already.
        LogPrintf(*works.sys.log, kLogError,
                  "%s holds no usable pass phrase: no remote login until it does", kPassPhrasePath);
        works.wsPassPhrase.set("");
        return false;
    }
    works.wsPassPhrase.set(phrase);
    return true;
}
