// The languages the program speaks, which one the user gets, and handing it to libintl.
// Texts are looked up through core/Text.h.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The languages the program speaks; Japanese is its own.
enum class Language { japanese, english };

// "ja" or "en", as [interface] language and the catalogues' folders name them.
const char* code(Language language);
// The language a preferences value (without blanks around it) names, letter case ignored;
// none for another.
std::optional<Language> parseLanguage(std::string_view value);
// The language of a locale name such as LANG holds: Japanese for "ja..." and for no
// locale at all ("", "C", "POSIX", and their ".UTF-8" forms), English for any other.
Language languageOfLocale(std::string_view locale);
// The locale the environment asks for texts in: the first set and non-empty of LC_ALL,
// LC_MESSAGES and LANG; "" when none is.
std::string messagesLocale();
// The language to use: the preference when there is one, else the environment's locale's.
Language chooseLanguage(std::optional<Language> preferred, std::string_view locale);

// The folder holding the catalogues for a program in exeDir: ../share/locale or
// ../../share/locale (installed) when it has the language's catalogue, else exeDir/locale
// (the build tree).
std::filesystem::path catalogueFolder(const std::filesystem::path& exeDir, Language language);
// Looks texts up in `folder`'s catalogue of `language` from now on. Numbers are still
// written and read the C way. A missing catalogue leaves the texts as written.
void activate(Language language, const std::filesystem::path& folder);

}  // namespace text
