// The language of the program's texts, set once at start-up before anything is drawn.
#pragma once

#include <filesystem>

#include "core/Language.h"

// Reads [interface] language from the preferences file (wherever the user's files are kept),
// falls back on the locale, and looks texts up in that language's catalogue beside the
// program; the language set.
text::Language startInterfaceLanguage(const std::filesystem::path& preferencesFile);
