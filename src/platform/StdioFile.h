#pragma once

#include <cstdio>
#include <memory>
#include <string>

// A C stream closed exactly once, for libraries that read through FILE*.
struct StdioFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;

// Opens a file with a stdio mode ("rb"); empty when it cannot be opened.
inline StdioFile OpenStdioFile(const std::string& path, const char* mode) {
    return StdioFile(std::fopen(path.c_str(), mode));
}
