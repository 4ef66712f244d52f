// Letter case ignored the way the program's files and key names need: ASCII letters only,
// whatever the locale.
#pragma once

#include <algorithm>
#include <string_view>

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}
