// Text in double quotes with each quote in it doubled: how a CSV field (RFC 4180) and an
// item of a list in preferences.ini are quoted.
#pragma once

#include <string>
#include <string_view>

inline void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}
