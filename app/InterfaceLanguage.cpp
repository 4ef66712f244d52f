// Choosing the interface language from the preferences and the locale.
#include "app/InterfaceLanguage.h"

#include "app/DataFolder.h"

text::Language startInterfaceLanguage(const Preferences& preferences) {
    const text::Language language = text::chooseLanguage(preferences.language, text::messagesLocale());
    text::activate(language, text::catalogueFolder(executableDir(), language));
    return language;
}
