// The language of the program's texts, set once at start-up before anything is drawn.
#pragma once

#include "core/Language.h"
#include "core/Preferences.h"

// Takes [interface] language from the preferences, falls back on the locale, and looks texts
// up in that language's catalogue beside the program; the language set.
text::Language startInterfaceLanguage(const Preferences& preferences);
