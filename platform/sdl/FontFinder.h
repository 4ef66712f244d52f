// Finds the file of a Japanese-capable sans-serif face through fontconfig, so that
// kana, kanji and Latin text all render with one font.
#pragma once

#include <string>

namespace fontfinder {

// A face inside a font file (collections such as .ttc hold several).
struct FontFace {
    std::string path;  // empty when nothing was found
    int index = 0;
    bool bold = false;  // the file's own weight is bold (no synthetic emboldening needed)
};

// The best matching face for the family (empty: the default sans face), preferring faces
// that cover Japanese; with bold, a bold weight of it when one is installed.
FontFace findFace(const std::string& family, bool bold);

// Path of the best matching font file for the family (empty: the default sans face),
// preferring faces that cover Japanese. Empty when nothing was found.
std::string findFontFile(const std::string& family = "");

// Releases fontconfig's loaded configuration, if a lookup loaded it; the next lookup
// loads it again.
void release();

}  // namespace fontfinder
