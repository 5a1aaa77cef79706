// The refinement's own setting: a file of one line beside the tune memories, so that
// setup.txt and its record stay as they are.
#include <string>
#include <string_view>

#include "core/SettingsFolder.h"
#include "core/Works.h"
#include "platform/Log.h"
#include "tuner/AutoTuneRefine.h"

void ReadTuneRefine(Works& works) {
    works.tuneRefine = 0;
    std::string content;
    if (ReadSettingsFile(works, kTuneRefinePath, content) != SettingsRead::Read) return;
    std::string_view line(content);
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == "1") {
        works.tuneRefine = 1;
    } else if (line != "0") {
        LogPrintf(*works.sys.log, kLogError, "%s holds neither 0 nor 1, refinement off",
                  kTuneRefinePath);
    }
}

bool SaveTuneRefine(Works& works, bool on) {
    if (WriteSettingsFile(works, kTuneRefinePath, on ? "1\n" : "0\n") != SettingsWrite::Written) {
        return false;
    }
    works.tuneRefine = on ? 1 : 0;
    return true;
}
