#pragma once

struct Works;

// The defaults of every setting, in the record and in works.
void initSetup(Works& works);
// Defaults, then /opt/set/setup.txt (created from the defaults when missing), then the log.
void readSetup(Works& works);
// Brings the setup record up to date from works and rewrites the file whole. Always 0.
int writeSetup(Works& works);
