#pragma once

#include <string>
#include <string_view>

struct Works;

// At start-up a setup read starts from the defaults of the whole record (InitGlobalVar). Read
// again at run time (the settings menu's factory default) it restores only the settings and
// what derives from them: the process, the links and their run flags, the faults, the tuner
// and the thresholds in force stay as they are.
enum class SetupMoment { StartUp, RunTime };

// The defaults of every setting, in the record and in works.
void initSetup(Works& works, SetupMoment moment = SetupMoment::StartUp);
// Defaults, then /opt/set/setup.txt (created from the defaults only when there is no such
// file; one that cannot be read is logged and left as it is), then the log.
void readSetup(Works& works, SetupMoment moment = SetupMoment::StartUp);
// The settings part of the menu's factory default, at run time: the default settings, written
// to the file and read back.
void FactoryDefaultSetup(Works& works);
// Brings the setup record up to date from works and rewrites the file whole. Always 0.
int writeSetup(Works& works);

// The parts of a read and a write that touch no file: the lines of a setup file applied to
// the record and works, and the file as writeSetup would write it now.
void ApplySetupText(Works& works, std::string_view content);
std::string FormatSetupText(Works& works);
