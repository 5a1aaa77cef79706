#pragma once

#include <string>

// The page's own files, built into the program: the only things the panel serves besides its
// live answers.
struct WebAsset {
    const char* path;  // as requested, "/" for the page itself
    const char* type;  // content type
    const char* body;
};

// nullptr when the path names none of them.
const WebAsset* FindWebAsset(const std::string& path);
