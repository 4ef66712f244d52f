// fontconfig lookup of the default face: a sans-serif font that covers Japanese.
#include "platform/sdl/FontFinder.h"

#include <fontconfig/fontconfig.h>

namespace fontfinder {

namespace {
// Set only after FcInit succeeds, so release calls FcFini only when a lookup has initialised
// fontconfig.
bool loaded = false;
}  // namespace

// On FcInit failure the default FontFace comes back with an empty path. Otherwise one pattern asks
// for the family (or sans-serif), Japanese coverage and the wanted weight, and the best match
// supplies path, index and weight.
FontFace findFace(const std::string& family, bool bold) {
    FontFace face;
    if (!FcInit()) return face;
    loaded = true;
    FcPattern* pattern = FcPatternCreate();
    const std::string name = family.empty() ? "sans-serif" : family;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    // Both substitutions must run before FcFontMatch so aliases and unset properties are filled
    // in.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            face.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) face.index = index;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
            face.bold = weight >= FC_WEIGHT_BOLD;
        // face.path already holds its own copy of the file name, so destroying the match is fine.
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return face;
}

std::string findFontFile(const std::string& family) { return findFace(family, false).path; }

void release() {
    if (loaded) FcFini();
    loaded = false;
}

}  // namespace fontfinder
