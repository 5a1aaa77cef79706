#pragma once

struct Works;

// The pass phrase both units of a remote pair must hold. It lives in a file of its own in the
// settings folder, readable by its owner only, and is never logged or shown.
constexpr const char* kPassPhrasePath = "/opt/set/passphrase.txt";
constexpr const char* kDefaultPassPhrase = "tandivelurak";
constexpr int kMaxPassPhrase = 125;  // the login frame carries it as a short text

// Loads the phrase into works.wsPassPhrase; creates the file with the default only when there
// is no such file (one that cannot be read is logged and left as it is, the default in force).
// A file without a usable phrase (empty, too long, not printable) leaves the default in force.
void ReadPassPhrase(Works& works);
