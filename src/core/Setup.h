#pragma once

#include <string>
#include <string_view>

struct Works;

// The defaults of every setting, in the record and in works.
void initSetup(Works& works);
// Defaults, then /opt/set/setup.txt (created from the defaults when missing), then the log.
void readSetup(Works& works);
// Brings the setup record up to date from works and rewrites the file whole. Always 0.
int writeSetup(Works& works);

// The parts of a read and a write that touch no file: the lines of a setup file applied to
// the record and works, and the file as writeSetup would write it now.
void ApplySetupText(Works& works, std::string_view content);
std::string FormatSetupText(Works& works);
