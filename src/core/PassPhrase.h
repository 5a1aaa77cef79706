#pragma once

struct Works;

// The pass phrase both units of a remote pair must hold. It lives in a file of its own in the
// settings folder, readable by its owner only, and is never logged or shown.
constexpr const char* kPassPhrasePath = "/opt/set/passphrase.txt";
constexpr const char* kDefaultPassPhrase = "tandivelurak";
constexpr int kMaxPassPhrase = 125;  // the login frame carries it as a short text

// Loads the phrase into works.wsPassPhrase; true when a phrase is in force. A missing file is
// created with the factory phrase, which is then in force. A file that exists but cannot be
// read or holds no usable phrase (empty, too long, not printable) puts none in force: the phrase
// is left empty, no login is accepted or offered, and the file is left as it is for its owner
// to mend. The factory phrase never stands in for a phrase the owner set.
bool ReadPassPhrase(Works& works);
