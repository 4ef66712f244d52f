// The interface language: which one the preferences and the locale choose, where its
// catalogue is found, the board in English, and a missing catalogue leaving the texts as
// written with the program running.
#include "core/Language.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "app/InterfaceLanguage.h"
#include "core/Preferences.h"
#include "core/Text.h"
#include "tests/unit/Harness.h"

namespace {

using text::Language;
constexpr Language ja = Language::japanese;
constexpr Language en = Language::english;

// Each locale string goes through text::languageOfLocale. The empty locale, C and POSIX with or
// without a codeset, and any locale starting with "ja" give Japanese. Any other locale gives
// English, and so does the full word "Japanese".
TEST(LanguageChoice, TheLocaleSaysJapaneseOnlyForJapaneseOrNoLocale) {
    const struct {
        const char* locale;
        Language language;
    } cases[] = {
        {"", ja},
        {"C", ja},
        {"POSIX", ja},
        {"C.UTF-8", ja},
        {"C.utf8", ja},
        {"POSIX.UTF-8", ja},
        {"ja", ja},
        {"ja_JP.UTF-8", ja},
        {"ja_JP.eucJP", ja},
        {"en_US.UTF-8", en},
        {"de_DE", en},
        {"fr_FR@euro", en},
        {"ca_ES.UTF-8", en},
        {"Japanese", en},
    };
    for (const auto& c : cases) EXPECT_EQ(text::languageOfLocale(c.locale), c.language) << c.locale;
}

// chooseLanguage puts the preference first: a set preference wins over whatever locale is given.
// Only with nullopt does the locale decide, and the empty locale then falls to Japanese, as in the
// table above.
TEST(LanguageChoice, APreferenceOverridesTheLocale) {
    EXPECT_EQ(text::chooseLanguage(en, "ja_JP.UTF-8"), en);
    EXPECT_EQ(text::chooseLanguage(ja, "en_US.UTF-8"), ja);
    EXPECT_EQ(text::chooseLanguage(std::nullopt, "en_US.UTF-8"), en);
    EXPECT_EQ(text::chooseLanguage(std::nullopt, ""), ja);
}

TEST(LanguageChoice, PreferenceValues) {
    const struct {
        const char* value;
        std::optional<Language> language;
    } cases[] = {{"ja", ja},
                 {"en", en},
                 {"EN", en},
                 {"Ja", ja},
                 {"", std::nullopt},
                 {"fr", std::nullopt},
                 {"english", std::nullopt},
                 {"en_US", std::nullopt}};
    // parseLanguage ignores letter case but takes only the two codes. An empty value, another
    // code, a full name or a code with a region all give nullopt, meaning no preference.
    for (const auto& c : cases) EXPECT_EQ(text::parseLanguage(c.value), c.language) << c.value;
}

// The locale variables and LANGUAGE as a test leaves them, and Japanese texts again, as
// every unit test expects.
class LanguageEnvironment : public ::testing::Test {
protected:
    // Each variable's value, or nullopt when it is unset, is saved in the order of names, so
    // TearDown can pair saved_[i] with names[i].
    void SetUp() override {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Restoring rather than unsetting keeps whatever the test runner had set. Activating Japanese
    // afterwards undoes the English and the empty catalogue that tests below switch on.
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (saved_[i])
                setenv(names[i], saved_[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
        text::activate(ja, VELKARO_TEST_CATALOGUES);
    }
    // Only the first three names are touched, so LANGUAGE stays as it is. A null argument unsets
    // its variable, while an empty string sets it empty, a difference the next test relies on.
    static void setLocale(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {lcAll, lcMessages, lang};
        for (std::size_t i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
    }

    // LANGUAGE sits last, so setLocale's three-step loop leaves it out while SetUp and TearDown
    // cover all four names.
    static constexpr const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LanguageEnvironment, TheFirstLocaleVariableSetAndNotEmptyCounts) {
    const struct {
        const char *lcAll, *lcMessages, *lang, *expected;
    } cases[] = {
        {"de_DE", "fr_FR", "ja_JP", "de_DE"}, {"", "fr_FR", "ja_JP", "fr_FR"},
        {nullptr, "", "ja_JP", "ja_JP"},      {nullptr, nullptr, "C", "C"},
        {nullptr, nullptr, nullptr, ""},      {"", "", "", ""},
    };
    // messagesLocale takes LC_ALL, then LC_MESSAGES, then LANG, skipping unset and empty ones. For
    // example, {"", "fr_FR", "ja_JP"} gives "fr_FR" because the empty LC_ALL is passed over. With
    // none set, or all empty, the result is "".
    for (const auto& c : cases) {
        setLocale(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(text::messagesLocale(), c.expected) << c.expected;
    }
}

// What the program at start-up chooses from config/preferences.ini and the locale.
TEST_F(LanguageEnvironment, StartUpReadsThePreferenceThenTheLocale) {
    const struct {
        const char* preferences;  // nullptr: no file
        const char* lang;
        Language expected;
    } cases[] = {
        {"[interface]\nlanguage = en\n", "ja_JP.UTF-8", en},
        {"[interface]\nlanguage = ja\n", "en_GB.UTF-8", ja},
        {"[interface]\nlanguage = klingon\n", "en_GB.UTF-8", en},
        {"[interface]\nlanguage = klingon\n", "C", ja},
        {"[decoder]\nlanguage = en\n", "C.UTF-8", ja},
        {nullptr, "en_US.UTF-8", en},
        {nullptr, nullptr, ja},
    };
    // Each case gets its own TempFolder, and LC_ALL and LC_MESSAGES are unset so LANG alone stands
    // for the locale. An unknown value such as "klingon", or a language key under another section,
    // falls through to the locale.
    for (const auto& c : cases) {
        TempFolder folder;
        if (c.preferences) folder.writePreferences(c.preferences);
        setLocale(nullptr, nullptr, c.lang);
        EXPECT_EQ(startInterfaceLanguage(PreferencesFile("config/preferences.ini").values()), c.expected) << (c.preferences ? c.preferences : "none");
        // Start-up also sets LANGUAGE to the chosen language's code, and this is checked for every
        // case.
        EXPECT_STREQ(std::getenv("LANGUAGE"), text::code(c.expected));
    }
}

TEST(CatalogueFolder, InstalledBesideTheProgramOrElseTheBuildTree) {
    TempFolder prefix;
    const fs::path share = prefix.path() / "share" / "locale";
    fs::create_directories(share / "en" / "LC_MESSAGES");
    std::ofstream(share / "en" / "LC_MESSAGES" / "velkaro.mo") << "";
    // From prefix/bin and from prefix/lib/velkaro alike, the lookup reaches prefix/share/locale
    // when that language's velkaro.mo is there. Only en has one here.
    for (const fs::path& exeDir : {prefix.path() / "bin", prefix.path() / "lib" / "velkaro"}) {
        EXPECT_EQ(text::catalogueFolder(exeDir, en), share) << exeDir;
        // No Japanese catalogue there: the build tree's place.
        EXPECT_EQ(text::catalogueFolder(exeDir, ja), exeDir / "locale") << exeDir;
    }
}

// Returns the first text operation whose string matches exactly, or nullptr.
const headless::DrawOp* findText(const std::vector<headless::DrawOp>& log, const std::string& text) {
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text && op.text == text) return &op;
    return nullptr;
}

TEST_F(LanguageEnvironment, TheBoardInEnglish) {
    // English is activated before the harness exists, so the first frame the board draws is
    // already in English.
    text::activate(en, VELKARO_TEST_CATALOGUES);
    AppHarness h("2\n1.5\n3\n440\n60\n1.0\n0\n0\n0\n0\n0\n");
    h.app().setMode(Mode::randomSend);
    const auto& log = h.drawnFrame();
    for (const char* shown : {"Mode", "Random send", "Play time", "2 min", "Draw speed", "1.0×", "Waveform",
                              "Sawtooth", "Tone", "440 Hz", "Speed", "60 chars/min", "Kana", "Symbols"})
        EXPECT_NE(findText(log, shown), nullptr) << shown;
    // The Japanese words must be absent too, so English and Japanese are not drawn side by side.
    for (const char* japanese : {"モード", "乱数送信", "カナ", "記号"})
        EXPECT_EQ(findText(log, japanese), nullptr);
}

// A catalogue that is not there leaves every text as the code writes it.
TEST_F(LanguageEnvironment, AMissingCatalogueShowsTheTextsAsWritten) {
    TempFolder empty;
    // A folder with no catalogue leaves _() returning its argument unchanged. The program still
    // starts and draws its texts in English.
    text::activate(ja, empty.path() / "locale");
    EXPECT_STREQ(_("Mode"), "Mode");
    AppHarness h;
    ASSERT_TRUE(h.started());
    EXPECT_NE(findText(h.drawnFrame(), "Oscillator"), nullptr);
}

}  // namespace
