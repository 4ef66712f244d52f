// Choosing the interface language from the preferences and the locale.
#include "app/InterfaceLanguage.h"

#include "app/DataFolder.h"
#include "core/Preferences.h"

text::Language startInterfaceLanguage(const std::filesystem::path& preferencesFile) {
    // Read on its own, before the App: the board's texts are laid out as it is made.
    const PreferencesFile preferences(preferencesFile.string());
    const text::Language language =
        text::chooseLanguage(preferences.values().language, text::messagesLocale());
    text::activate(language, text::catalogueFolder(executableDir(), language));
    return language;
}
