#pragma once

#include <string_view>

// The next line of a table file's text, without its LF and then one CR; text moves past it.
inline std::string_view NextTableLine(std::string_view& text) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}
