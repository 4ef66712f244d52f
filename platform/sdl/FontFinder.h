// Finds the file of a Japanese-capable sans-serif face through fontconfig, so that
// kana, kanji and Latin text all render with one font.
#pragma once

#include <string>

namespace fontfinder {

// Path of the best matching font file for the family (empty: the default sans face),
// preferring faces that cover Japanese. Empty when nothing was found.
std::string findFontFile(const std::string& family = "");

}  // namespace fontfinder
