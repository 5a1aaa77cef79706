/*
 * Prefixes paths with a root stored without trailing slashes: "/box/" and "start.png" give
 * "/box/start.png", while an empty root changes nothing.
 */
#include "platform/Paths.h"

Paths::Paths(std::string root) : root_(std::move(root)) {
    while (!root_.empty() && root_.back() == '/')
        root_.pop_back();
}

std::string Paths::of(std::string_view absolute) const {
    std::string real = root_;
    if (!root_.empty() && !absolute.starts_with('/')) real.push_back('/');
    real.append(absolute);
    return real;
}
