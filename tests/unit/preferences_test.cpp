// config/preferences.ini: what a hand-edited file says, what a damaged one falls back
// to, and that saving rewrites only what changed and keeps every line the user wrote.
#include "core/Preferences.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/unit/Child.h"

namespace fs = std::filesystem;

// gtest prints a Preferences with this overload when an EXPECT_EQ on two of them fails, so a
// mismatch shows every field on one line rather than raw bytes. The window's corner prints as its
// number, or as "centred" when the optional is empty.
void PrintTo(const Preferences& p, std::ostream* os) {
    *os << "{keys:";
    for (const std::string& k : p.keys) *os << " [" << k << "]";
    *os << ", adaptive: " << (p.adaptive ? "true" : "false")
        << ", shown: " << (p.decoderShown ? "true" : "false")
        << ", language: " << (p.language ? text::code(*p.language) : "none") << ", copy: {" << p.copy.material
        << ", lesson " << p.copy.lesson << ", " << p.copy.effectiveCpm << " cpm, [" << p.copy.textFile
        << "]}, drill adaptive: " << (p.drillAdaptive ? "true" : "false") << ", sound: {" << p.sound.volume
        << " %, " << (p.sound.muted ? "muted" : "not muted") << ", demo +" << p.sound.demoInterval
        << "}, window: {" << p.window.width << " x " << p.window.height << " at ";
    // An empty x or y means no place was given. It is printed as "centred", the same meaning the
    // window tests below give to a place gone back to none.
    auto place = [os](std::optional<int> v) { *os << (v ? std::to_string(*v) : std::string("centred")); };
    place(p.window.x);
    *os << ", ";
    place(p.window.y);
    *os << (p.window.maximized ? ", maximized" : "") << (p.window.fullscreen ? ", full screen" : "") << "}}";
}

namespace {

using List = std::vector<std::string>;

// Builds keys and the decoder's adaptive flag and leaves the decoder shown with no language. Every
// member after the fifth initialiser keeps its aggregate default, so copy, drill, sound and window
// stay as a fresh Preferences has them.
Preferences prefs(List keys, bool adaptive) {
    return Preferences{std::move(keys), adaptive, true, std::nullopt, {}};
}
// The keys default to {"Z"}, the same keys a default Preferences holds (the "Empty" read case
// gives defaults). A case that only sets a language therefore equals what the file reads when it
// says nothing else.
Preferences inLanguage(text::Language language, List keys = {"Z"}) {
    return Preferences{std::move(keys), true, true, language, {}};
}

// Starts from defaults and replaces only the copy settings. From the rewrite cases the defaults
// work out to koch, lesson 1, 60 cpm and no text file. For example, copying("groups", 1, 40)
// writes only material and effective_cpm.
Preferences copying(std::string material, int lesson, int effectiveCpm, std::string textFile = {}) {
    Preferences p;
    p.copy = CopyPreferences{std::move(material), lesson, effectiveCpm, std::move(textFile)};
    return p;
}

// Mind the order: the first argument is the drills' adaptive flag and the second is the decoder's.
// drilling(true, false) is the "DrillAndDecoderApart" case, where each section's adaptive entry
// sets its own field.
Preferences drilling(bool adaptive, bool decoderAdaptive = true) {
    Preferences p;
    p.adaptive = decoderAdaptive;
    p.drillAdaptive = adaptive;
    return p;
}

// demoInterval defaults to 4, the same as a fresh Preferences. So sounding(60, true) differs from
// defaults only in volume and muted, and only those two are written. The default volume is 80:
// sounding(80, false, 0) writes demo_interval alone.
Preferences sounding(int volume, bool muted, int demoInterval = 4) {
    Preferences p;
    p.sound = SoundPreferences{volume, muted, demoInterval};
    return p;
}

// x and y default to empty, meaning no place is given. A side of 0 is the default "suited to the
// screen" size, so windowed(900, 0, 5) differs from defaults only in width and x.
Preferences windowed(int width, int height, std::optional<int> x = {}, std::optional<int> y = {},
                     bool maximized = false, bool fullscreen = false) {
    Preferences p;
    p.window = WindowPreferences{width, height, x, y, maximized, fullscreen};
    return p;
}

// A text with NULs in it, whole.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    // N counts the NUL the string literal adds at its end, so N - 1 drops just that one. The
    // length constructor keeps any NULs inside the text, which a const char* constructor would
    // stop at.
    return std::string(text, N - 1);
}

// ---- lists --------------------------------------------------------------------

struct ListCase {
    // The raw entry text, as it stands after the '=' on a keys line.
    const char* text;
    // std::nullopt means parseList must reject the whole text. An empty list instead means it
    // reads fine but names nothing.
    std::optional<List> items;
};

// The cases pin down the list grammar. Items are trimmed and empty items are dropped ("Z,,X,"
// gives Z and X). Quotes keep commas, and a doubled quote inside quotes is one quote. An unclosed
// quote rejects the whole text, as does text after a closing quote or a stray quote at the end.
TEST(PreferencesList, ReadsItemsQuotesAndRejectsBrokenQuotes) {
    const ListCase cases[] = {
        {"Z", List{"Z"}},
        {"Z, Left Ctrl, Mouse Left", List{"Z", "Left Ctrl", "Mouse Left"}},
        {"  Z ,\tKeypad +  ", List{"Z", "Keypad +"}},
        {"Z,,X,", List{"Z", "X"}},
        {"", List{}},
        {" , ", List{}},
        {R"(",", "Keypad ,", Z)", List{",", "Keypad ,", "Z"}},
        {R"("say ""hi""")", List{"say \"hi\""}},
        {R"("", Z)", List{"Z"}},
        {"Keypad ,", List{"Keypad"}},  // unquoted, the comma ends the item
        {"ä, 日本", List{"ä", "日本"}},
        {R"("open)", std::nullopt},
        {R"("a" b, Z)", std::nullopt},
        {R"(Z, "a"")", std::nullopt},
    };
    // Streaming c.text after the check names the failing input, since the cases are not separately
    // named.
    for (const ListCase& c : cases) EXPECT_EQ(parseList(c.text), c.items) << c.text;
}

// Each list holds items that only survive inside quotes: commas, quote marks, leading or trailing
// blanks, and the characters that mean a header, comment or '=' in the file.
TEST(PreferencesList, WhatIsWrittenReadsBack) {
    const List lists[] = {
        {"Z"},
        {"Z", "Left Ctrl", "Mouse Left"},
        {",", "Keypad ,", "Z"},
        {"a\"b", "\"q", "\"", "x,\"y\""},
        {" lead", "trail\t", "mid dle"},
        {"[", "]", "#", ";", "="},
    };
    // For every list, whatever formatList writes must parse back to the same items.
    for (const List& list : lists) {
        const std::string text = formatList(list);
        EXPECT_EQ(parseList(text), list) << text;
        // The written text must stay on one line, or the entry would spill into the next line of
        // the file.
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
    // Plain items are written unquoted, joined by a comma and one space.
    EXPECT_EQ(formatList({"Z", "Left Ctrl"}), "Z, Left Ctrl");
    // A line break would end the entry's line; such an item names no key anyway.
    EXPECT_EQ(formatList({"Z", "a\nb", "", "c\rd", "X"}), "Z, X");
}

// ---- reading --------------------------------------------------------------------

struct ReadCase {
    // Becomes the test's name through the lambda at the end of the instantiation, so it must stay
    // a valid gtest name: letters, digits and underscores only.
    const char* name;
    std::string text;
    // What values() must give; a case whose text says nothing usable expects defaults.
    Preferences expected;
};

// Prints only the name, so a failing case with a megabyte of text does not flood the log.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, GivesTheValuesOrTheDefaults) {
    // The text is streamed on failure because the case name alone does not show which line was
    // misread.
    EXPECT_EQ(PreferencesText(GetParam().text).values(), GetParam().expected) << GetParam().text;
}

// A value-initialised Preferences: keys {"Z"}, both adaptive flags on, the decoder shown and no
// language. The remaining fields hold the defaults worked out at the helpers above.
const Preferences defaults{};

// Across the cases, the last readable line for an entry wins and a damaged line never undoes an
// earlier good one. Booleans accept true/false, yes/no, on/off and 1/0 in any letter case. An
// entry counts only under its own section; before any header, under an unknown header or under a
// damaged header, it is ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, Reading,
    ::testing::Values(
        ReadCase{"Empty", "", defaults},
        ReadCase{"Full", "[keying]\nkeys = Left Ctrl, Mouse Left\n[decoder]\nadaptive = false\n",
                 prefs({"Left Ctrl", "Mouse Left"}, false)},
        ReadCase{"AnyLetterCase", "[KEYING]\nKeys=z\n[Decoder]\nADAPTIVE = No", prefs({"z"}, false)},
        ReadCase{"BomAndCrlf", "\xEF\xBB\xBF[keying]\r\nkeys = X\r\n[decoder]\r\nadaptive = off\r\n",
                 prefs({"X"}, false)},
        ReadCase{"StrayCarriageReturns", "[keying]\r\r\nkeys = X\r\r\n[decoder]\r\nadaptive = no\r",
                 prefs({"X"}, false)},
        ReadCase{"NoLastLineBreak", "[decoder]\nadaptive = 0", prefs({"Z"}, false)},
        ReadCase{"DecoderHidden", "[decoder]\nshown = off\nadaptive = no\n",
                 Preferences{{"Z"}, false, false, std::nullopt, {}}},
        ReadCase{"DecoderShownDamaged", "[decoder]\nshown = no\nshown = hidden\n",
                 Preferences{{"Z"}, true, false, std::nullopt, {}}},
        ReadCase{"BoolWords", "[decoder]\nadaptive = FALSE\nadaptive = yes", prefs({"Z"}, true)},
        ReadCase{"CommentsAndBlanks", "# c\n; c\n\n  [ keying ]  \n  # keys = Q\n\t; keys = R\nkeys = Y\n",
                 prefs({"Y"}, true)},
        ReadCase{"UnknownSectionsAndEntries",
                 "[screen]\nkeys = Q\nadaptive = false\n[keying]\nbrightness = 3\nkeys = Y",
                 prefs({"Y"}, true)},
        ReadCase{"EntriesInTheWrongSection", "[decoder]\nkeys = Y\n[keying]\nadaptive = false\n", defaults},
        ReadCase{"EntriesBeforeAnySection", "keys = Y\nadaptive = false\n[keying]\n", defaults},
        ReadCase{"TheLastReadableLineWins", "[keying]\nkeys = A\nkeys = B\n[keying]\nkeys = C\n",
                 prefs({"C"}, true)},
        ReadCase{"DamagedLinesArePassedOver",
                 "[keying]\nkeys Y\nkeys = Y\n= Z\n[decoder]\nadaptive = maybe\nadaptive\n",
                 prefs({"Y"}, true)},
        ReadCase{"ADamagedLineDoesNotUndoAnEarlierOne", "[decoder]\nadaptive = false\nadaptive = perhaps\n",
                 prefs({"Z"}, false)},
        ReadCase{"EmptyOrBrokenListsKeepTheDefault", "[keying]\nkeys =\nkeys = , ,\nkeys = \"open\n",
                 defaults},
        // Under a header that cannot be read, entries belong to no section we know.
        ReadCase{"DamagedHeader", "[keying]\nkeys = A\n[decoder\nadaptive = false\nkeys = B\n",
                 prefs({"A"}, true)},
        ReadCase{"HeaderWithTextAfterIt", "[keying] main\nkeys = B\n", defaults},
        ReadCase{"BinaryJunk", bytes("\0\xff\xfe\n[keying]\nke\0ys = Q\nkeys = \xff\xfe, Z\n\x01\x02=\n"),
                 prefs({"\xff\xfe", "Z"}, true)},
        ReadCase{"Utf8", "# 日本語のコメント\n[keying]\nkeys = Z, Ä\n", prefs({"Z", "Ä"}, true)},
        ReadCase{"English", "[interface]\nlanguage = en\n", inLanguage(text::Language::english)},
        ReadCase{"LanguageAnyCaseAndBlanks", "[Interface]\r\nLANGUAGE =  JA \r\n",
                 inLanguage(text::Language::japanese)},
        // A language we do not speak, or a name we do not read, lets the locale decide.
        ReadCase{"LanguageUnknownIsNone", "[interface]\nlanguage = fr\nlanguage = english\nlanguage =\n",
                 defaults},
        ReadCase{"LanguageDamagedAfterAGoodOne", "[interface]\nlanguage = en\nlanguage = e n\n",
                 inLanguage(text::Language::english)},
        ReadCase{"LanguageInTheWrongSection", "[decoder]\nlanguage = en\n", defaults},
        ReadCase{"Copy",
                 "[Copy]\nMaterial = Words\nlesson = 12\neffective_cpm = 45\ntext_file = ~/my texts.txt\n",
                 copying("words", 12, 45, "~/my texts.txt")},
        // The lesson has no upper bound here: how many there are depends on the alphabet.
        ReadCase{"CopyBounds",
                 "[copy]\nlesson = 1\nlesson = 2147483647\neffective_cpm = 5\neffective_cpm = 300\n",
                 copying("koch", 2147483647, 300)},
        ReadCase{"CopyValuesItCannotTake",
                 "[copy]\nmaterial = poems\nmaterial =\nlesson = 0\nlesson = -3\nlesson = +2\nlesson = 2x\n"
                 "lesson = 99999999999\neffective_cpm = 4\neffective_cpm = 301\neffective_cpm = 60.5\n",
                 defaults},
        ReadCase{"CopyEmptyTextFileIsNone", "[copy]\ntext_file = a.txt\ntext_file =\n", defaults},
        ReadCase{"CopyInTheWrongSection", "[decoder]\nmaterial = file\n[keying]\nlesson = 3\n", defaults},
        ReadCase{"Drill", "[Drill]\r\nADAPTIVE = off\r\n", drilling(false)},
        // The drills' adaptive and the decoder's are two entries: each section reads its own.
        ReadCase{"DrillAndDecoderApart", "[drill]\nadaptive = yes\n[decoder]\nadaptive = no\n",
                 drilling(true, false)},
        ReadCase{"DrillDamagedAfterAGoodOne", "[drill]\nadaptive = 0\nadaptive = mostly\n", drilling(false)},
        ReadCase{"DrillInTheWrongSection", "[copy]\nadaptive = false\n", defaults},
        ReadCase{"Sound", "[Sound]\r\nVOLUME = 35\r\nmuted = yes\r\ndemo_interval = 7\r\n",
                 sounding(35, true, 7)},
        ReadCase{"SoundBounds", "[sound]\nvolume = 0\ndemo_interval = 12\n", sounding(0, false, 12)},
        ReadCase{"SoundLoudestAndSamePitch", "[sound]\nvolume = 100\ndemo_interval = 0\n",
                 sounding(100, false, 0)},
        ReadCase{"SoundValuesItCannotTake",
                 "[sound]\nvolume = 101\nvolume = -1\nvolume = 50%\nvolume =\nmuted = maybe\n"
                 "demo_interval = 13\ndemo_interval = -2\ndemo_interval = 4.5\n",
                 defaults},
        ReadCase{"SoundInTheWrongSection", "[drill]\nvolume = 10\n[decoder]\nmuted = true\n", defaults},
        ReadCase{"Window",
                 "[Window]\r\nWIDTH = 1024\r\nheight = 700\r\nx = -1200\r\nY=40\r\nMaximized = yes\r\n"
                 "fullscreen = off\r\n",
                 windowed(1024, 700, -1200, 40, true, false)},
        ReadCase{"WindowBounds", "[window]\nwidth = 320\nheight = 16384\nx = -32768\ny = 32767\n",
                 windowed(320, 16384, -32768, 32767)},
        // 0 is a side suited to the screen, and a corner at 0 is a place like any other.
        ReadCase{"WindowSuitedToTheScreen",
                 "[window]\nwidth = 800\nwidth = 0\nheight = 0\nx = 0\nfullscreen = 1\n",
                 windowed(0, 0, 0, std::nullopt, false, true)},
        ReadCase{"WindowValuesItCannotTake",
                 "[window]\nwidth = 319\nwidth = 1\nwidth = 16385\nwidth = -800\nheight = 600px\n"
                 "height = 1e3\nheight =\nx = -32769\nx = 32768\nx = centre\nx =\ny = 1.5\ny = +5\n"
                 "maximized = perhaps\nfullscreen = 2\n",
                 defaults},
        ReadCase{"WindowDamagedAfterAGoodOne", "[window]\nwidth = 900\nwidth = wide\nx = 5\nx = 99999\n",
                 windowed(900, 0, 5)},
        ReadCase{"WindowInTheWrongSection",
                 "[sound]\nwidth = 800\nx = 3\n[screen]\nheight = 600\ny = 4\n[decoder]\nmaximized = true\n",
                 defaults}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- rewriting ------------------------------------------------------------------

// A file as a user might leave it: comments everywhere, an unknown section and entry,
// odd spacing and a damaged line.
const std::string userFile =
    "; my Velkaro setup\n"
    "\n"
    "[keying]\n"
    "# the foot switch sends Left Ctrl\n"
    "  keys   =   Left Ctrl, Z\n"
    "colour = red\n"
    "\n"
    "[screen]\n"
    "x = 10\n"
    "\n"
    "[decoder]\n"
    "adaptive = true\n"
    "adaptive = sometimes\n"
    "shown = true\n"
    "# end\n";

// Rendering what the text itself says must give the text back byte for byte. This includes an
// empty file, a file with a NUL in it, and a header with no line break after it.
TEST(PreferencesRewrite, NothingChangedGivesTheTextUnchanged) {
    for (const std::string& text : {userFile, std::string(), bytes("junk\0\xff"), std::string("[keying]")}) {
        const PreferencesText file(text);
        EXPECT_EQ(file.render(file.values()), text);
    }
}

// Starts from a file that keeps one readable and one damaged adaptive line, an unknown [screen]
// section and an unknown colour entry.
TEST(PreferencesRewrite, OnlyTheChangedEntrysLineChanges) {
    const PreferencesText file(userFile);
    // ASSERT rather than EXPECT: if the file is misread, the expected texts below would be
    // meaningless.
    ASSERT_EQ(file.values(), prefs({"Left Ctrl", "Z"}, true));

    std::string keysChanged = userFile;
    // 12 is the length of "Left Ctrl, Z"; only the value after "keys   =   " changes, so the
    // user's spacing before it is expected to stay.
    keysChanged.replace(keysChanged.find("Left Ctrl, Z"), 12, "Right Ctrl, Mouse Left");
    EXPECT_EQ(file.render(prefs({"Right Ctrl", "Mouse Left"}, true)), keysChanged);

    // The readable line is the one in force; the damaged one after it stays as the user left it.
    std::string adaptiveChanged = userFile;
    // 15 is the length of "adaptive = true". The line after it, "adaptive = sometimes", is
    // damaged, so the readable line before it is the one in force and the one rewritten.
    adaptiveChanged.replace(adaptiveChanged.find("adaptive = true"), 15, "adaptive = false");
    EXPECT_EQ(file.render(prefs({"Left Ctrl", "Z"}, false)), adaptiveChanged);
}

// One rewrite: the starting file, the values the program wants saved, and the exact text it must
// render.
struct RewriteCase {
    const char* name;
    std::string text;
    Preferences wanted;
    std::string expected;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class Rewriting : public ::testing::TestWithParam<RewriteCase> {};

// Two checks: the rendered text is exactly as expected, and reading it again gives back the wanted
// values. So a case cannot pass by writing text that would be read differently.
TEST_P(Rewriting, GivesTheExpectedText) {
    const RewriteCase& c = GetParam();
    const std::string text = PreferencesText(c.text).render(c.wanted);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(PreferencesText(text).values(), c.wanted);
}

// The help block written above keys whenever a [keying] section is added anew. The expected texts
// of several cases splice it in, so a change here changes them all.
const std::string keyingHelp =
    "# The straight key: key names as SDL spells them (Z, Left Ctrl, Right Shift, Keypad 0)\n"
    "# or Mouse Left, Mouse Middle, Mouse Right, separated by commas.\n";

// In these cases only entries that differ are written. Missing entries go after their section's
// last entry and before comments that lead into the next section. Line breaks follow the file's
// own, a missing final break is added before anything is appended, and a new section gets one
// blank line before it. In "TheLineInForce", keys = B is the line in force, so B becomes C while A
// and the empty line stay.
INSTANTIATE_TEST_SUITE_P(
    Files, Rewriting,
    ::testing::Values(
        // Only what differs is written: the entries left at their defaults stay unwritten.
        RewriteCase{"NewFile", "", Preferences{{"F2"}, false, true, std::nullopt, {}},
                    "# Velkaro preferences. Lines starting with # or ; are comments.\n"
                    "\n[keying]\n" +
                        keyingHelp + "keys = F2\n\n[decoder]\nadaptive = false\n"},
        // A missing entry goes after the last entry of its section, before the comments that
        // lead into the next one.
        RewriteCase{"MissingEntryInItsSection",
                    "[decoder]\nother = 1\n# about the keys\n\n[keying]\nkeys = X\n",
                    Preferences{{"X"}, false, false, std::nullopt, {}},
                    "[decoder]\nother = 1\nadaptive = false\nshown = false\n"
                    "# about the keys\n\n[keying]\nkeys = X\n"},
        RewriteCase{"MissingEntryAfterAnEmptyHeader", "[keying]\n# nothing yet\n", prefs({"X"}, true),
                    "[keying]\nkeys = X\n# nothing yet\n"},
        RewriteCase{
            "MissingSectionsAtTheEnd", "# just a comment", prefs({"Q"}, false),
            "# just a comment\n\n[keying]\n" + keyingHelp + "keys = Q\n\n[decoder]\nadaptive = false\n"},
        RewriteCase{"NoSecondBlankLine", "[decoder]\nadaptive = true\n\n", prefs({"Y"}, true),
                    "[decoder]\nadaptive = true\n\n[keying]\n" + keyingHelp + "keys = Y\n"},
        RewriteCase{
            "CrlfStaysCrlf", "[decoder]\r\nadaptive = true\r\n", prefs({"Y"}, true),
            "[decoder]\r\nadaptive = true\r\n\r\n[keying]\r\n"
            "# The straight key: key names as SDL spells them (Z, Left Ctrl, Right Shift, Keypad 0)\r\n"
            "# or Mouse Left, Mouse Middle, Mouse Right, separated by commas.\r\n"
            "keys = Y\r\n"},
        RewriteCase{"LastLineWithoutABreak", "[keying]\nkeys = Z", prefs({"Z"}, false),
                    "[keying]\nkeys = Z\n\n[decoder]\nadaptive = false\n"},
        RewriteCase{"LastLineCutAfterItsCarriageReturn", "[keying]\r\nkeys = Z\r", prefs({"Z"}, false),
                    "[keying]\r\nkeys = Z\r\n\r\n[decoder]\r\nadaptive = false\r\n"},
        // The user's damaged line stays, for the user to see; the value goes just after it.
        RewriteCase{"OnlyADamagedLine", "[decoder]\nadaptive = perhaps # or not\n[keying]\nkeys = Z\n",
                    prefs({"Z"}, false),
                    "[decoder]\nadaptive = perhaps # or not\nadaptive = false\n[keying]\nkeys = Z\n"},
        RewriteCase{"TheLineInForce", "[keying]\nkeys = A\nkeys = B\nkeys =\n[decoder]\nadaptive = on\n",
                    prefs({"C"}, true), "[keying]\nkeys = A\nkeys = C\nkeys =\n[decoder]\nadaptive = on\n"},
        RewriteCase{"SpacingAndBomKept", "\xEF\xBB\xBFkeys=1\n[keying]\n\tkeys=Z  \n[decoder]\nadaptive=on\n",
                    prefs({",", "Keypad ,"}, true),
                    "\xEF\xBB\xBFkeys=1\n[keying]\n\tkeys=\",\", \"Keypad ,\"\n[decoder]\nadaptive=on\n"},
        // The program never writes a language; the user's line, readable or not, stays.
        RewriteCase{"LanguageKept", "[interface]\nlanguage = en\n",
                    inLanguage(text::Language::english, {"F2"}),
                    "[interface]\nlanguage = en\n\n[keying]\n" + keyingHelp + "keys = F2\n"},
        RewriteCase{"UnknownLanguageKept", "[interface]\nlanguage = fr\n", prefs({"F2"}, true),
                    "[interface]\nlanguage = fr\n\n[keying]\n" + keyingHelp + "keys = F2\n"},
        // A new [copy] section says what its entries take; only the changed ones are written.
        RewriteCase{"NewCopySection", "[keying]\nkeys = Z\n", copying("groups", 1, 40),
                    "[keying]\nkeys = Z\n\n[copy]\n"
                    "# Copy practice: material is koch, groups, words, callsigns, abbreviations or file\n"
                    "# (the text_file's lines); effective_cpm is the pace of the whole text, 5 to 300.\n"
                    "material = groups\neffective_cpm = 40\n"},
        RewriteCase{"CopyEntriesOnTheirLines", "[copy]\nlesson = 3\nlesson = zero\ntext_file = a b.txt\n",
                    copying("koch", 4, 60, "c.txt"),
                    "[copy]\nlesson = 4\nlesson = zero\ntext_file = c.txt\n"},
        RewriteCase{"NoTextFileAnyMore", "[copy]\ntext_file = a.txt\n", defaults, "[copy]\ntext_file = \n"},
        RewriteCase{"NewDrillSection", "[keying]\nkeys = Z\n", drilling(false),
                    "[keying]\nkeys = Z\n\n[drill]\nadaptive = false\n"},
        // Turning the drills' off leaves the decoder's line alone, and the other way round.
        RewriteCase{"DrillEntryOnItsLine", "[drill]\nadaptive = on\n[decoder]\nadaptive = on\n",
                    drilling(false), "[drill]\nadaptive = false\n[decoder]\nadaptive = on\n"},
        RewriteCase{"DecoderEntryBesideTheDrills", "[drill]\nadaptive = off\n[decoder]\nadaptive = on\n",
                    drilling(false, false), "[drill]\nadaptive = off\n[decoder]\nadaptive = false\n"},
        RewriteCase{"NewSoundSection", "[keying]\nkeys = Z\n", sounding(60, true),
                    "[keying]\nkeys = Z\n\n[sound]\nvolume = 60\nmuted = true\n"},
        // Unmuting keeps the volume's line and the user's interval as they were written.
        RewriteCase{
            "SoundEntriesOnTheirLines", "[sound]\nvolume = 35\nmuted = on\n# a third\ndemo_interval = 4\n",
            sounding(35, false, 4), "[sound]\nvolume = 35\nmuted = false\n# a third\ndemo_interval = 4\n"},
        RewriteCase{"SoundIntervalAfterADamagedOne", "[sound]\ndemo_interval = loud\n",
                    sounding(80, false, 0), "[sound]\ndemo_interval = loud\ndemo_interval = 0\n"},
        RewriteCase{"NewWindowSection", "[keying]\nkeys = Z\n", windowed(1280, 720, 15, -30, false, true),
                    "[keying]\nkeys = Z\n\n[window]\nwidth = 1280\nheight = 720\nx = 15\ny = -30\n"
                    "fullscreen = true\n"},
        // The user's spelling of an entry left as it was stays.
        RewriteCase{
            "WindowEntriesOnTheirLines",
            "[window]\n# as I left it\nwidth = 800\nheight = 600\nx = 10\nY = 20\nmaximized = no\n",
            windowed(800, 650, 10, 25, true),
            "[window]\n# as I left it\nwidth = 800\nheight = 650\nx = 10\nY = 25\nmaximized = true\n"},
        RewriteCase{"WindowEntryMissingFromItsSection",
                    "[window]\nwidth = 800\n# the rest by hand\n\n[other]\n",
                    windowed(800, 0, std::nullopt, std::nullopt, false, true),
                    "[window]\nwidth = 800\nfullscreen = true\n# the rest by hand\n\n[other]\n"},
        RewriteCase{"WindowSideAfterADamagedOne", "[window]\nwidth = 100\n", windowed(640, 0),
                    "[window]\nwidth = 100\nwidth = 640\n"},
        RewriteCase{"WindowBackToSuitedToTheScreen", "[window]\nwidth = 1024\nheight = 768\n", windowed(0, 0),
                    "[window]\nwidth = 0\nheight = 0\n"},
        // Entries under a damaged header are not ours: the section is added anew.
        RewriteCase{"DamagedHeaderIsNotTheSection", "[keying\nkeys = A\n", prefs({"B"}, true),
                    "[keying\nkeys = A\n\n[keying]\n" + keyingHelp + "keys = B\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value the file could not read back as itself is not written: the line in force stays,
// and what is written reads back.
TEST(PreferencesRewrite, ACopyValueTheFileCannotHoldIsNotWritten) {
    // A file whose four copy entries are all readable, so each wanted value is compared with a
    // line in force.
    const std::string text = "[copy]\nmaterial = words\nlesson = 3\neffective_cpm = 50\ntext_file = a.txt\n";
    const PreferencesText file(text);
    // Each case holds one value that would not read back as itself. "poems" and "" are not
    // materials, and "Words" reads back lowercased. Lesson 0 and 4 or 301 cpm are out of range. A
    // text file with a line break, a leading blank or a NUL would be cut or trimmed on reading.
    // The rendered text must equal the original.
    for (const Preferences& wanted :
         {copying("poems", 3, 50, "a.txt"), copying("", 3, 50, "a.txt"), copying("Words", 3, 50, "a.txt"),
          copying("words", 0, 50, "a.txt"), copying("words", 3, 4, "a.txt"),
          copying("words", 3, 301, "a.txt"), copying("words", 3, 50, "b\nlesson = 9"),
          copying("words", 3, 50, " b.txt"), copying("words", 3, 50, bytes("b\0.txt"))})
        EXPECT_EQ(file.render(wanted), text) << ::testing::PrintToString(wanted);
    // Values are judged one at a time. Material file and b.txt are written, while lesson 0 and 301
    // cpm are skipped, so those lines keep 3 and 50.
    const std::string mixed = file.render(copying("file", 0, 301, "b.txt"));
    EXPECT_EQ(mixed, "[copy]\nmaterial = file\nlesson = 3\neffective_cpm = 50\ntext_file = b.txt\n");
}

// A window value out of range is never written either, whatever the program asks.
TEST(PreferencesRewrite, AWindowValueOutOfRangeIsNotWritten) {
    // The window's four numeric entries all readable, giving width 800, height 600 and the place
    // (10, 20).
    const std::string text = "[window]\nwidth = 800\nheight = 600\nx = 10\ny = 20\n";
    const PreferencesText file(text);
    // Each case has one value just past a bound: a width or height other than 0 must lie in 320 to
    // 16384, and x and y in -32768 to 32767. Negative widths and a height of 1 fail the same
    // range.
    for (const Preferences& wanted :
         {windowed(319, 600, 10, 20), windowed(16385, 600, 10, 20), windowed(-800, 600, 10, 20),
          windowed(800, 1, 10, 20), windowed(800, 600, -32769, 20), windowed(800, 600, 10, 32768)})
        EXPECT_EQ(file.render(wanted), text) << ::testing::PrintToString(wanted);
    // Width 0, height 16384 and x -32768 sit exactly on the bounds and are written. y 32768 is one
    // past its bound, so "y = 20" stays as it was.
    EXPECT_EQ(file.render(windowed(0, 16384, -32768, 32768)),
              "[window]\nwidth = 0\nheight = 16384\nx = -32768\ny = 20\n");
}

// The place going back to none (centred) has no line to say it: the file's lines stay as
// they are, and only what else changed is written.
TEST(PreferencesRewrite, AWindowPlaceGoneBackToNoneLeavesItsLines) {
    // Place entries come first here, to show that lines are rewritten in place rather than
    // reordered.
    const std::string text = "[window]\nx = 10\ny = 20\nwidth = 800\n";
    const PreferencesText file(text);
    // windowed(800, 0) has no place and the default height, and width already reads 800. So
    // nothing differs that a line could say, and the text is returned as it is.
    EXPECT_EQ(file.render(windowed(800, 0)), text);
    // y 30 and width 900 are written on their own lines. x, gone back to none, leaves "x = 10"
    // untouched.
    EXPECT_EQ(file.render(windowed(900, 0, std::nullopt, 30)), "[window]\nx = 10\ny = 30\nwidth = 900\n");
}

// A window's place gone back to none writes nothing, and the file's line for it stays:
// what the rewritten text reads back.
Preferences readBack(const Preferences& wanted, const PreferencesText& original) {
    // Copies the wanted values and fills an empty x or y from what the original file read. Wanted
    // windowed(800, 0) against a file saying x = 10 therefore reads back with x 10.
    Preferences expected = wanted;
    if (!expected.window.x) expected.window.x = original.values().window.x;
    if (!expected.window.y) expected.window.y = original.values().window.y;
    return expected;
}

// Lines a rewrite may change: any naming one of our entries, in any letter case.
bool isOurEntry(const std::string& line) {
    // Text before the first '='; a line without one is never an entry and so must survive.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::string name;
    // Drops every blank, even inside the name, and lowercases. So "  Keys =" and "ADAPTIVE=1" both
    // count, and so does any line whose name is x, such as the "x = y" piece.
    for (char c : line.substr(0, equals))
        if (!std::isspace(static_cast<unsigned char>(c)))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The names here must cover every entry that a rewrite may change. A name missing from this
    // list would make the tests below expect a rewritten line to survive as it was.
    for (const char* ours :
         {"keys", "adaptive", "shown", "language", "material", "lesson", "effective_cpm", "text_file",
          "volume", "muted", "demo_interval", "width", "height", "x", "y", "maximized", "fullscreen"})
        if (name == ours) return true;
    return false;
}

// Every line of the user's that is not one of our entries survives any rewrite, and the
// rewritten text says exactly what was wanted.
TEST(PreferencesRewrite, RoundTripsKeepEveryOtherLine) {
    // Small files covering the user's file, an empty one, CRLF, a last line without a break, a
    // repeated header, and a window width of 1 that is out of range.
    const std::string texts[] = {userFile,
                                 "",
                                 "[keying]\r\nkeys = A\r\n# c\r\n",
                                 "[x]\ny = 1\n[decoder]\n; c\nadaptive=0",
                                 "[keying]\n[keying]\nkeys = Q\n",
                                 "[window]\nx = 10\n# c\ny = -4\nwidth = 1\n"};
    // Wanted values that change each section in turn, including list items that need quoting and a
    // text file with non-ASCII characters and a comma.
    const Preferences wanteds[] = {defaults,
                                   prefs({"Mouse Left"}, false),
                                   prefs({"Z", ",", "\"", " x"}, true),
                                   prefs({"Left Ctrl", "Right Ctrl", "[", "]"}, false),
                                   copying("file", 40, 5, "/home/me/ここ, そこ.txt"),
                                   drilling(false, false),
                                   sounding(0, true, 12),
                                   windowed(1920, 1080, -1920, 0, true, false),
                                   windowed(0, 0, std::nullopt, std::nullopt, false, true)};
    for (const std::string& text : texts) {
        const PreferencesText original(text);
        for (const Preferences& wanted : wanteds) {
            // Each original is rendered once for each wanted set of values, and the result is read
            // again to compare.
            const std::string rewritten = original.render(wanted);
            const PreferencesText again(rewritten);
            // Compared against readBack, because a place gone back to none leaves the file's own x
            // and y lines in force.
            EXPECT_EQ(again.values(), readBack(wanted, original)) << rewritten;
            std::size_t start = 0;
            // Splits on '\n' only, so with CRLF a line keeps its trailing '\r'; finding it in the
            // rewrite then also proves the user's line breaks were kept.
            while (start < text.size()) {
                std::size_t end = text.find('\n', start);
                end = end == std::string::npos ? text.size() : end;
                const std::string line = text.substr(start, end - start);
                // Steps past the '\n'; when the last line has no break, start goes one past the
                // size and the loop ends.
                start = end + 1;
                if (isOurEntry(line)) continue;
                // Only presence is checked here; the random test below also checks the order.
                EXPECT_NE(rewritten.find(line), std::string::npos) << "lost: " << line << "\n" << rewritten;
            }
        }
    }
}

// The same over files pieced together at random from the lines users and damage leave.
TEST(PreferencesRewrite, RoundTripsOverPiecedTogetherFiles) {
    // Lines of every kind a file may hold: good, damaged and duplicate headers and entries,
    // blanks, comments, junk, a header with a byte-order mark, and values out of range such as
    // "height = 5" and "demo_interval = 99".
    const std::string pieces[] = {"[keying]",
                                  "[decoder]",
                                  "[drill]",
                                  "[ KEYING ]",
                                  "[other]",
                                  "[sound]",
                                  "volume = 20",
                                  "muted = yes",
                                  "demo_interval = 99",
                                  "[window]",
                                  "width = 640",
                                  "height = 5",
                                  "x = -7",
                                  "Y=3",
                                  "maximized = on",
                                  "[bad",
                                  "keys = X",
                                  "keys =",
                                  "keys = \"open",
                                  "# c",
                                  "; c",
                                  "adaptive = no",
                                  "adaptive = ??",
                                  "ADAPTIVE=1",
                                  "",
                                  "  ",
                                  "x = y",
                                  "= z",
                                  "junk",
                                  "\xEF\xBB\xBF[keying]"};
    // Breaks are picked per line, so one file may mix LF and CRLF.
    const char* breaks[] = {"\n", "\r\n"};
    const Preferences wanteds[] = {defaults,
                                   prefs({"Q"}, false),
                                   prefs({",", "\" x"}, true),
                                   drilling(false),
                                   drilling(false, false),
                                   sounding(0, true, 12),
                                   windowed(800, 600, 0, -40, false, true),
                                   windowed(0, 0)};
    // A fixed seed gives the same 3000 files on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    // The modulo bias is of no concern here; it only picks pieces.
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // n is drawn once, giving 0 to 7 lines per file.
        for (std::size_t i = 0, n = pick(8); i < n; ++i)
            text += pieces[pick(std::size(pieces))] + breaks[pick(2)];
        // pop_back removes only the '\n'. After a CRLF this leaves a lone '\r' at the end, the
        // case "LastLineCutAfterItsCarriageReturn" covers.
        if (pick(3) == 0 && !text.empty()) text.pop_back();  // no line break at the end
        const PreferencesText original(text);
        for (const Preferences& wanted : wanteds) {
            const std::string rewritten = original.render(wanted);
            // ASSERT stops at the first failing file and prints it with its rewrite, so one bad
            // seed does not report thousands of failures.
            ASSERT_EQ(PreferencesText(rewritten).values(), readBack(wanted, original)) << text << "\n=>\n"
                                                                                       << rewritten;
            // Every line that is not one of our entries is still there, in the same order.
            std::size_t from = 0;
            std::istringstream lines(text);
            // std::getline splits on '\n' alone, so a CRLF line keeps its '\r' and must be found
            // with it.
            for (std::string line; std::getline(lines, line);) {
                if (isOurEntry(line)) continue;
                // Each search starts where the previous line was found, so a line the rewrite
                // moved ahead of an earlier one is not found and fails.
                from = rewritten.find(line, from);
                ASSERT_NE(from, std::string::npos) << "lost: " << line << "\n"
                                                   << text << "\n=>\n"
                                                   << rewritten;
            }
        }
    }
}

// ---- lines passed over ------------------------------------------------------------

struct PassedOverCase {
    // Becomes the test's name, as with the read cases.
    const char* name;
    std::string text;
    // Lines count from the start of the text, and each '\n' starts a new one; a CR-LF pair is one
    // break.
    std::vector<std::size_t> lines;  // numbered from 1
};

void PrintTo(const PassedOverCase& c, std::ostream* os) { *os << c.name; }

class PassedOver : public ::testing::TestWithParam<PassedOverCase> {};

TEST_P(PassedOver, NamesTheLinesNotUnderstood) {
    const PreferencesText text(GetParam().text);
    // passedOver() lists lines that look like something but cannot be read. Unknown names and
    // sections are not listed.
    EXPECT_EQ(text.passedOver(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PassedOver,
    ::testing::Values(
        PassedOverCase{"Empty", "", {}},
        PassedOverCase{
            "CommentsBlanksAndEntries",
            "\xEF\xBB\xBF# mine\n\n  ; also mine\n[keying]\r\r\nkeys = X\r\n[decoder]\nadaptive=0\n",
            {}},
        // Later versions add their own: names and sections we do not know are not damage.
        PassedOverCase{"UnknownNamesAndSections",
                       "volume = 3\n[screen]\nbrightness = loud\n[keying]\ncolour = red\nkeys = Z\n",
                       {}},
        PassedOverCase{"NoEqualsOrNoName", "[keying]\nkeys Y\nkeys = Y\n= Z\n  =\n", {2, 4, 5}},
        PassedOverCase{"BrokenHeaders", "[keying\n[]\n[keying] main\n[ decoder ]\nshown = no\n", {1, 2, 3}},
        PassedOverCase{"BadValuesForOurEntries",
                       "[keying]\nkeys =\nkeys = \"open\n[decoder]\nadaptive = 2\nshown = maybe\n"
                       "[interface]\nlanguage = fr\nlanguage = en\n",
                       {2, 3, 5, 6, 8}},
        // An empty language says what no line says: the locale decides.
        PassedOverCase{"EmptyLanguage", "[interface]\nlanguage =\n", {}},
        PassedOverCase{
            "BadCopyValues",
            "[copy]\nmaterial = poems\nmaterial = file\nlesson = 0\nlesson = 7\neffective_cpm = 301\n"
            "effective_cpm =\ntext_file =\n",
            {2, 4, 6, 7}},
        PassedOverCase{"BadDrillValue", "[drill]\nadaptive = sometimes\nadaptive = on\n", {2}},
        PassedOverCase{
            "BadSoundValues",
            "[sound]\nvolume = 120\nvolume = 40\nmuted = hush\ndemo_interval = 24\ndemo_interval = 3\n",
            {2, 4, 5}},
        PassedOverCase{"BadWindowValues",
                       "[window]\nwidth = 200\nwidth = 0\nheight = tall\nx = 40000\ny = -5\n"
                       "maximized = sometimes\nfullscreen = no\n",
                       {2, 4, 5, 7}},
        PassedOverCase{"UserFile", userFile, {13}},
        PassedOverCase{
            "NulBytes", bytes("[keying]\nke\0ys = Q\nkeys = X\0\n[decoder\0]\n# a\0comment\n"), {2, 3, 4, 5}},
        PassedOverCase{"BinaryJunk", bytes("\x01\x02=\n\xff\xfe\x7f\n\xff\xfe\n"), {1, 2, 3}},
        PassedOverCase{"ALineTooLongForAnyEntry",
                       "[keying]\nkeys = " + std::string(1 << 20, 'A') + "\n# " + std::string(5000, 'c') +
                           "\nkeys = X\n",
                       {2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// What such lines say never counts: a NUL line, a runaway line and lines under a junk header
// give no value, and the readable line in force still does.
TEST(PassedOverLines, AreNeverRead) {
    // "keys = Q" would read as Q, but its line holds a NUL, so it gives no value and keys stay
    // default; the adaptive line is treated the same way.
    EXPECT_EQ(PreferencesText(bytes("[keying]\nkeys = Q\0\n[decoder]\nadaptive = no\0\n")).values(),
              defaults);
    // A keys line one mebibyte long is passed over, so keys keep their default rather than taking
    // that value.
    EXPECT_EQ(PreferencesText("[keying]\nkeys = " + std::string(1 << 20, 'A') + "\n").values(), defaults);
    // The header with a NUL is damaged, so "adaptive = yes" and "shown = no" after it belong to no
    // section. adaptive keeps the false read before it, and shown stays true.
    EXPECT_EQ(PreferencesText(bytes("[decoder]\nadaptive = no\n[decoder\0]\nadaptive = yes\nshown = no\n"))
                  .values(),
              prefs({"Z"}, false));
    // The second keys line holds only an unclosed quote, so it fails to parse and Q, read before
    // it, stays in force.
    EXPECT_EQ(PreferencesText("[keying]\nkeys = Q\nkeys = \"\n").values(), prefs({"Q"}, true));
}

struct NoteCase {
    // Line numbers as passedOver() gives them, counted from 1.
    std::vector<std::size_t> lines;
    // The whole message expected, or an empty string when no line was passed over.
    std::string note;
};

TEST(PassedOverLines, AreNamedInOneLineShortenedWhenMany) {
    std::vector<std::size_t> many;
    // many holds 2, 4, …, 50: 25 numbers. The note names the first ten and counts the other 15.
    for (std::size_t i = 1; i <= 25; ++i) many.push_back(i * 2);
    const NoteCase cases[] = {
        {{}, ""},
        {{3}, "config/preferences.ini: line 3 was passed over (not understood); it is kept as it is"},
        {{3, 7},
         "config/preferences.ini: lines 3 and 7 were passed over (not understood); "
         "they are kept as they are"},
        {{3, 7, 12},
         "config/preferences.ini: lines 3, 7 and 12 were passed over (not understood); "
         "they are kept as they are"},
        {many,
         "config/preferences.ini: lines 2, 4, 6, 8, 10, 12, 14, 16, 18, 20 and 15 more were passed over (not "
         "understood); they are kept as they are"},
    };
    // The path is passed in and appears at the start of each note. Singular and plural wording
    // differ, and "and" joins the last two numbers shown.
    for (const NoteCase& c : cases) EXPECT_EQ(passedOverNote("config/preferences.ini", c.lines), c.note);
}

// ---- the file ----------------------------------------------------------------------

// What a save came to; nothing when it failed.
std::optional<PreferencesFile::SaveResult> resultOf(const ErrorOr<PreferencesFile::SaveResult>& saved) {
    // The error's message is dropped; tests that check the message keep the ErrorOr itself.
    if (saved.isError()) return std::nullopt;
    return saved.value();
}

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in the buffer it is given, so the pattern is built
        // in a std::string whose data() it may write.
        std::string pattern = (fs::temp_directory_path() / "velkaro-prefs-XXXXXX").string();
        // ASSERT in SetUp stops the test before it can use an empty dir.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = (dir / "preferences.ini").string();
    }
    void TearDown() override {
        std::error_code ignored;
        // Some tests strip permissions, so owner permissions on the directory are given back
        // first, or remove_all could fail. The error_code overloads keep TearDown from throwing.
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    // Binary mode, so CRLF and NUL bytes reach the file exactly as given.
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        // Binary mode again, so CR bytes come back as written.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Nothing but the file itself: no temporary file left behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // Lists names only, so the check is that nothing but preferences.ini is left in the
        // folder.
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir;
    std::string path;
};

TEST_F(PreferencesFileTest, AMissingFileIsWrittenOnlyOnceSomethingChanges) {
    PreferencesFile file(path);
    // A path with nothing at it reads as missing, not as unreadable.
    EXPECT_EQ(file.readState(), PreferencesFile::ReadState::missing);
    EXPECT_EQ(file.values(), defaults);
    EXPECT_FALSE(file.changed(defaults));
    // Saving values equal to what the missing file stands for creates no file at all.
    EXPECT_EQ(resultOf(file.save(defaults)), PreferencesFile::SaveResult::unchanged);
    EXPECT_FALSE(fs::exists(path));

    const Preferences wanted = prefs({"Left Ctrl"}, false);
    EXPECT_TRUE(file.changed(wanted));
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    // A new PreferencesFile on the same path reads back what was written.
    EXPECT_EQ(PreferencesFile(path).values(), wanted);
    // The object takes the saved values as its own, so a later save is judged against them.
    EXPECT_EQ(file.values(), wanted) << "what was saved is what the file now holds";
    EXPECT_EQ(entries(), std::vector<std::string>{"preferences.ini"});

    // Saving the same again does not touch the file: an edit made meanwhile stays.
    write("# edited meanwhile\n");
    // changed() compares with what the object last read or wrote, not with the disk, so the edit
    // does not count as a change.
    EXPECT_FALSE(file.changed(wanted));
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::unchanged);
    // The save with nothing to write leaves the hand edit untouched.
    EXPECT_EQ(read(), "# edited meanwhile\n");
}

TEST_F(PreferencesFileTest, SavingKeepsTheUsersLines) {
    write(userFile);
    PreferencesFile file(path);
    EXPECT_EQ(file.readState(), PreferencesFile::ReadState::read);
    // Saving these back unchanged must not touch the file.
    Preferences wanted = file.values();
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::unchanged);
    wanted.keys = {"Z"};
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    std::string expected = userFile;
    // 12 is the length of "Left Ctrl, Z"; only that value changes, the spacing and the comment
    // above stay.
    expected.replace(expected.find("Left Ctrl, Z"), 12, "Z");
    EXPECT_EQ(read(), expected);
    // The next change starts from the text just written.
    wanted.adaptive = false;
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    expected.replace(expected.find("adaptive = true"), 15, "adaptive = false");
    EXPECT_EQ(read(), expected);
}

// F11 saves the window at once and closing saves it again: each time only the window's
// entries that changed are written, into the user's own section, and the rest stays as written.
TEST_F(PreferencesFileTest, SavingTheWindowWritesOnlyItsChangedEntries) {
    // The section header is spelled [Window], and "maximized = no" is the section's last entry,
    // followed by a comment.
    const std::string mine =
        "# mine\n[keying]\nkeys = Q\n\n[Window]\n# my big screen\nwidth = 1600\nheight = 900\nx = 100\n"
        "maximized = no\n; keep\n";
    write(mine);
    PreferencesFile file(path);
    Preferences wanted = file.values();
    // y is absent from the file, so it reads as none.
    ASSERT_EQ(wanted.window, (WindowPreferences{1600, 900, 100, std::nullopt, false, false}));

    wanted.window.fullscreen = true;  // F11
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    std::string expected = mine;
    // The new entry goes right after the section's last entry, so it lands before the trailing ";
    // keep" comment.
    expected.insert(expected.find("; keep"), "fullscreen = true\n");
    EXPECT_EQ(read(), expected);

    // Back from full screen, moved and made smaller, then closed; the user wrote a comment meanwhile.
    write("# edited meanwhile\n" + expected);
    expected = "# edited meanwhile\n" + expected;
    wanted.window.fullscreen = false;
    wanted.window.width = 1280;
    // y had no line, so it is added. It goes after the section's last entry, now "fullscreen", and
    // before "; keep".
    wanted.window.y = -40;
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    // 12 is the length of "width = 1600" and 17 of "fullscreen = true"; both lines are rewritten
    // in place.
    expected.replace(expected.find("width = 1600"), 12, "width = 1280");
    expected.replace(expected.find("fullscreen = true"), 17, "fullscreen = false");
    expected.insert(expected.find("; keep"), "y = -40\n");
    EXPECT_EQ(read(), expected);
    EXPECT_EQ(PreferencesFile(path).values(), wanted);
    // After the save, the object's values equal wanted, so a second save writes nothing.
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::unchanged);
}

TEST_F(PreferencesFileTest, ADamagedFileGivesDefaultsAndIsMendedOnlyWhereNeeded) {
    // The header holds a NUL and the keys value is an unclosed quote. adaptive = 2 is not a
    // boolean. So nothing in the file is readable.
    const std::string damaged = bytes("\xff\xfe[keying\0]\nkeys = \"\n[decoder]\nadaptive = 2\n");
    write(damaged);
    PreferencesFile file(path);
    // The file opened and was read, so its state is read even though every line was passed over.
    EXPECT_EQ(file.readState(), PreferencesFile::ReadState::read);
    EXPECT_EQ(file.values(), defaults);
    // Defaults equal what the damaged file says, so nothing is written and the bytes stay exactly
    // as they were.
    EXPECT_EQ(resultOf(file.save(defaults)), PreferencesFile::SaveResult::unchanged);
    EXPECT_EQ(read(), damaged);
    EXPECT_EQ(resultOf(file.save(prefs({"Z"}, false))), PreferencesFile::SaveResult::written);
    EXPECT_EQ(PreferencesFile(path).values(), prefs({"Z"}, false));
    // The first 20 bytes run from the start through the quote on the keys line, so the user's
    // broken lines ahead of the new values are expected byte for byte.
    EXPECT_EQ(read().substr(0, 20), damaged.substr(0, 20)) << "the user's lines before it are kept";
}

// A file that is there but cannot be read might hold anything: it is never replaced.
TEST_F(PreferencesFileTest, AFileThatCannotBeReadGivesDefaultsAndIsLeftAlone) {
    // A directory at the file's path: it exists, so the file is not missing, yet reading it as a
    // file fails.
    fs::create_directory(path);  // opens, but every read fails
    PreferencesFile file(path);
    // A path that exists but cannot be read counts as unreadable, not missing.
    EXPECT_EQ(file.readState(), PreferencesFile::ReadState::unreadable);
    EXPECT_EQ(file.values(), defaults);
    const ErrorOr<PreferencesFile::SaveResult> saved = file.save(prefs({"X"}, true));
    ASSERT_TRUE(saved.isError());
    // The error's message must carry the system's text for EISDIR, so a user learns why nothing
    // was saved.
    EXPECT_NE(saved.error().message.find(std::strerror(EISDIR)), std::string::npos) << saved.error().message;
    // Nothing was put in the directory's place.
    EXPECT_TRUE(fs::is_directory(path));
}

// Permission bits stop nobody as root, so the program's side runs in a child that gives up root.
TEST_F(PreferencesFileTest, AFileWeMayNotReadIsLeftAlone) {
    write("[keying]\nkeys = Q\n");
    // Removes every permission, so opening the file fails for anyone but root.
    fs::permissions(path, fs::perms::none);
    // With a writable folder, a new file could be created next to this one and moved over it. So
    // if the file is left alone, it is because save chose not to write.
    fs::permissions(dir, fs::perms(0777));  // the folder itself would let a new file in
    // The lambda's return value is what exitedWith checks below: 0 passes, 1 to 3 name the check
    // that failed, and 77 means root could not be given up.
    const int status = inChild([this] {
        if (!giveUpRoot()) return 77;
        PreferencesFile file(path);
        if (file.readState() != PreferencesFile::ReadState::unreadable) return 1;
        if (file.values() != defaults) return 2;
        // The save must fail; any result, even unchanged, returns 3.
        return resultOf(file.save(prefs({"X"}, true))) == std::nullopt ? 0 : 3;
    });
    // Restores permissions before reading, so read() and TearDown can open and remove the file.
    fs::permissions(dir, fs::perms::owner_all);
    fs::permissions(path, fs::perms::owner_read);
    // Whatever the status, permissions were already restored above, so a skip leaves nothing
    // locked behind.
    if (exitedWith(status, 77)) GTEST_SKIP() << "cannot give up root here";
    EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
    EXPECT_EQ(read(), "[keying]\nkeys = Q\n");
    // No temporary file is left next to the untouched one.
    EXPECT_EQ(entries(), std::vector<std::string>{"preferences.ini"});
}

TEST_F(PreferencesFileTest, AFailedSaveIsTriedAgainNextTime) {
    // The folder "config" does not exist yet, so the first save cannot create the file.
    const std::string inMissingFolder = (dir / "config" / "preferences.ini").string();
    PreferencesFile file(inMissingFolder);
    EXPECT_EQ(file.readState(), PreferencesFile::ReadState::missing);
    const Preferences wanted = prefs({"Mouse Right"}, true);
    // The save does not create the missing folder; it fails.
    EXPECT_EQ(resultOf(file.save(wanted)), std::nullopt);
    // A failed save does not take the values as saved, so changed() still reports the difference
    // and the next save tries again.
    EXPECT_TRUE(file.changed(wanted)) << "nothing was written, so it still differs";
    fs::create_directory(dir / "config");
    // Once the folder exists, the same save goes through.
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    EXPECT_EQ(PreferencesFile(inMissingFolder).values(), wanted);
}

// ---- merging into the file as it is now ---------------------------------------------------

// The user edits the file by hand while the program runs: what the user added, and a value
// the user changed in an entry the program did not change, survive the program's next save.
TEST_F(PreferencesFileTest, HandEditsMadeWhileRunningSurviveASave) {
    // The object reads keys Z, adaptive true and the decoder shown; these are what it judges later
    // changes against.
    write("[keying]\nkeys = Z\n\n[decoder]\nadaptive = true\n");
    PreferencesFile file(path);
    Preferences wanted = file.values();
    // The hand edit adds a comment, sets adaptive to false with trailing blanks and a comment
    // after it, and adds an unknown section.
    const std::string edited =
        "# added by hand\n[keying]\nkeys = Z\n\n"
        "[decoder]\nadaptive = false  \n; why: too jumpy\n\n"
        "[colours]\nink = 3\n";
    write(edited);

    // Only shown differs from what the object last read. adaptive in wanted is still true, but the
    // object did not change it.
    wanted.decoderShown = false;  // F6
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    std::string expected = edited;
    // shown goes after the decoder's last entry, the user's adaptive line. The user's adaptive =
    // false stays as written.
    expected.insert(expected.find("; why"), "shown = false\n");
    EXPECT_EQ(read(), expected) << "only the changed entry is written, into the file as it is now";

    wanted.keys = {"Left Ctrl"};  // F2
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::written);
    // 8 is the length of "keys = Z".
    expected.replace(expected.find("keys = Z"), 8, "keys = Left Ctrl");
    EXPECT_EQ(read(), expected);
    // At the end nothing more is the program's to write: the user's adaptive stays.
    EXPECT_EQ(resultOf(file.save(wanted)), PreferencesFile::SaveResult::unchanged);
    // The user's adaptive false is in force alongside the program's keys and shown.
    EXPECT_EQ(PreferencesFile(path).values(), (Preferences{{"Left Ctrl"}, false, false, std::nullopt, {}}));
}

struct MergeCase {
    const char* name;
    // std::nullopt makes the loop below remove the file instead of writing it.
    std::optional<std::string> meanwhile;  // the file's text at the save; none: it was removed
    std::string expected;
    // unchanged when the file already says what the program wants, so nothing is written.
    PreferencesFile::SaveResult result;
};

// Whatever the file holds by the time F6 saves, only `shown` is written into it.
TEST_F(PreferencesFileTest, OnlyTheChangedEntryIsWrittenWhateverTheFileHoldsNow) {
    // Covers a file lacking the section, a file removed since it was read (rewritten from scratch,
    // with the header comment), the user's own "off" already in force, and a damaged shown line
    // followed by junk.
    const MergeCase cases[] = {
        {"EntriesMissing", "# mine\n", "# mine\n\n[decoder]\nshown = false\n",
         PreferencesFile::SaveResult::written},
        {"Vanished", std::nullopt,
         "# Velkaro preferences. Lines starting with # or ; are comments.\n\n[decoder]\nshown = false\n",
         PreferencesFile::SaveResult::written},
        // The user got there first: the user's spelling stays, nothing is written.
        {"AlreadySaysIt", "[decoder]\nshown = off\n", "[decoder]\nshown = off\n",
         PreferencesFile::SaveResult::unchanged},
        // A damaged line stays where it is; the value goes after it.
        {"DamagedLines", bytes("[decoder]\nshown = hidden\n\x01junk\n"),
         bytes("[decoder]\nshown = hidden\nshown = false\n\x01junk\n"), PreferencesFile::SaveResult::written},
    };
    for (const MergeCase& c : cases) {
        // Each case's name appears in any failure from the checks below it.
        SCOPED_TRACE(c.name);
        // Each case starts from the same file, read fresh, so no state carries over between cases.
        write("[keying]\nkeys = Q\n");
        PreferencesFile file(path);
        Preferences wanted = file.values();
        wanted.decoderShown = false;
        // The file is changed or removed after it was read, so save must work from the file as it
        // is now.
        if (c.meanwhile)
            write(*c.meanwhile);
        else
            fs::remove(path);
        EXPECT_EQ(resultOf(file.save(wanted)), c.result);
        EXPECT_EQ(read(), c.expected);
        // Whether written or not, the file now says shown false, so nothing is left to save.
        EXPECT_FALSE(file.changed(wanted));
        // No temporary file is left behind in any case.
        EXPECT_EQ(entries(), std::vector<std::string>{"preferences.ini"});
    }
}

// What cannot be read now might hold anything: nothing is written over it, the reason is
// given, and the change is still to be saved.
TEST_F(PreferencesFileTest, AFileThatCannotBeReadAtTheSaveIsNotWrittenOver) {
    write("[keying]\nkeys = Q\n");
    PreferencesFile file(path);
    Preferences wanted = file.values();
    wanted.decoderShown = false;
    // Removed and replaced below by a directory with something in it, so it can neither be read
    // nor simply removed.
    fs::remove(path);
    fs::create_directories(fs::path(path) / "inside");
    const ErrorOr<PreferencesFile::SaveResult> saved = file.save(wanted);
    ASSERT_TRUE(saved.isError());
    // The message must carry the system's text for EISDIR, the reason reading the directory
    // failed.
    EXPECT_NE(saved.error().message.find(std::strerror(EISDIR)), std::string::npos) << saved.error().message;
    // The directory and what is in it are still there.
    EXPECT_TRUE(fs::is_directory(fs::path(path) / "inside"));
    // Nothing was saved, so the change is still pending for the next save.
    EXPECT_TRUE(file.changed(wanted));
}

}  // namespace
