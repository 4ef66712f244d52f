// The program's words in the user's language. Texts are written in English in the code,
// marked with _() where they are shown (N_() where they are only listed, to be looked up
// later), and looked up in the catalogue of the language in use (core/Language.h):
// po/<lang>.po, compiled to <catalogues>/<lang>/LC_MESSAGES/velkaro.mo. A text the
// catalogue lacks, or a missing catalogue, shows as written.
#pragma once

#include <libintl.h>

namespace text {

inline constexpr const char* domain = "velkaro";

// The text in the language in use; a format keeps its arguments, and the compiler checks
// them against the English.
__attribute__((format_arg(1))) inline const char* tr(const char* english) {
    return dgettext(domain, english);
}

}  // namespace text

#define _(english) ::text::tr(english)
#define N_(english) english
