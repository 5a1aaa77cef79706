#include "platform/Paths.h"

Paths::Paths(std::string root) : root_(std::move(root)) {
    while (!root_.empty() && root_.back() == '/')
        root_.pop_back();
}

std::string Paths::of(std::string_view absolute) const {
    std::string real = root_;
    real.append(absolute);
    return real;
}
