// Which keys type a character, by the names SDL gives them: a key named by a character or
// two (letters, digits, punctuation, the keypad's digits and operators) types, a key named by
// a word (Return, Left Ctrl, F1, Keypad Enter) does not, but for the few words that name a
// character (Space, the separators) and the keys SDL has no name for.
#include "input/PrintingKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/headless/KeyNames.h"
#include "platform/kit.h"

namespace {

// A name that is characters, not a word: "A", ";", "Keypad 7", "Keypad &&", "Keypad +/-".
bool namesACharacter(std::string_view name) {
    constexpr std::string_view keypad = "Keypad ";
    if (name.starts_with(keypad)) name.remove_prefix(keypad.size());
    if (name.size() == 1) return true;
    return std::ranges::none_of(name, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Keys SDL names by a word that still type a character.
constexpr std::string_view wordsThatType[] = {
    "Space",        "Keypad Space",   "Keypad = (AS400)", "ThousandsSeparator", "DecimalSeparator",
    "CurrencyUnit", "CurrencySubUnit"};

TEST(PrintingKeys, EveryNamedKeyTypesByItsName) {
    for (const headless::KeyNameEntry& key : headless::keyNames) {
        const bool types = namesACharacter(key.name) ||
                           std::ranges::find(wordsThatType, key.name) != std::end(wordsThatType);
        EXPECT_EQ(isPrintingKey(key.code), types) << key.code << " \"" << key.name << "\"";
    }
}

struct KeyCase {
    int code;
    bool types;
    const char* what;
};

TEST(PrintingKeys, KeysWithoutANameAndCodesOfNoKey) {
    const KeyCase cases[] = {
        {100, true, "the ISO key beside the left Shift"},
        {135, true, "the Japanese ろ (\\ _)"},
        {137, true, "the Japanese ¥ |"},
        {136, false, "the Japanese カタカナ/ひらがな: it switches the input method"},
        {138, false, "the Japanese 変換"},
        {139, false, "the Japanese 無変換"},
        {144, false, "the Korean Hangul/English"},
        {kit::key::keypadEnter, false, "Keypad Enter"},
        {kit::key::lctrl, false, "Left Ctrl"},
        {0, false, "no key"},
        {3, false, "no key"},
        {-1, false, "no key"},
        {kit::key::count, false, "past the keyboard"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(isPrintingKey(c.code), c.types) << c.code << " " << c.what;
}

}  // namespace
