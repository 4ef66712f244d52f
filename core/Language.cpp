// Choosing the language and handing it to libintl.
#include "core/Language.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

#include "core/AsciiCase.h"
#include "core/Text.h"

namespace text {

const char* code(Language language) { return language == Language::english ? "en" : "ja"; }

std::optional<Language> parseLanguage(std::string_view value) {
    for (Language language : {Language::japanese, Language::english})
        if (equalsNoCase(value, code(language))) return language;
    return std::nullopt;
}

Language languageOfLocale(std::string_view locale) {
    if (locale.starts_with("ja")) return Language::japanese;
    // The locale's name without its encoding and modifier: "C.UTF-8" is "C".
    const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return Language::japanese;
    return Language::english;
}

std::string messagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

Language chooseLanguage(std::optional<Language> preferred, std::string_view locale) {
    return preferred ? *preferred : languageOfLocale(locale);
}

std::filesystem::path catalogueFolder(const std::filesystem::path& exeDir, Language language) {
    const std::filesystem::path catalogue =
        std::filesystem::path(code(language)) / "LC_MESSAGES" / "velkaro.mo";
    for (const char* installed : {"../share/locale", "../../share/locale"}) {
        const std::filesystem::path folder = (exeDir / installed).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / catalogue, error)) return folder;
    }
    return exeDir / "locale";
}

void activate(Language language, const std::filesystem::path& folder) {
    // glibc looks nothing up while LC_MESSAGES is "C", and ignores LANGUAGE there; C.UTF-8
    // is built into glibc, so it is there whichever locales are installed, and LANGUAGE
    // then picks the catalogue. Numbers stay in the C locale, which is never changed here.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    setenv("LANGUAGE", code(language), 1);
    bindtextdomain(domain, folder.string().c_str());
    bind_textdomain_codeset(domain, "UTF-8");
    // LANGUAGE reaches the C library's own messages too (strerror's, which end the program's
    // English lines on standard error): they stay as they were, untranslated, looked up in
    // our folder, which holds no catalogue of theirs.
    bindtextdomain("libc", folder.string().c_str());
    // Also tells gettext that what it looked up before may have changed.
    textdomain(domain);
}

}  // namespace text
