// Copy practice's material and timing: Koch lessons, composed texts, the user's own text, and
// Farnsworth spacing down to each mark's time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "CharacterSets.h"
#include "drill/Farnsworth.h"
#include "drill/Material.h"
#include "morse/MorseCode.h"

namespace {

// Wraps one item in a one-item text so that plainDrillText renders it; the alphabet is always
// Latin, whatever the indices hold. The Koch tests also pass a whole lesson order here, so a
// course reads as one run of labels.
std::string plainItem(const DrillItem& item) { return plainDrillText(DrillText{{item}, Alphabet::latin}); }

// The user's text as "alphabet: words" per line, the words in plain form.
std::vector<std::string> describe(const UserText& text) {
    std::vector<std::string> lines;
    // Each line keeps its own alphabet and prefix, so a text that mixes Latin and kana lines gives
    // one string per line, and the tests compare whole lines, prefix included.
    for (const UserText::Line& line : text.lines)
        lines.push_back((line.alphabet == Alphabet::kana ? "kana: " : "latin: ") +
                        plainDrillText(DrillText{line.words, line.alphabet}));
    return lines;
}

// ---- Farnsworth ---------------------------------------------------------------------------

TEST(Farnsworth, EqualSpeedsGiveTheUsualThreeAndSevenDots) {
    // With no stretch the gaps are plain multiples of the dot, which depends on the character
    // speed alone: at 60 cpm the dot is 100 ms, the character gap 300 ms and the word gap 700 ms.
    for (const int cpm : {25, 60, 100, 150, 300}) {
        SCOPED_TRACE(cpm);
        const Spacing spacing = farnsworthSpacing(cpm, cpm);
        EXPECT_DOUBLE_EQ(spacing.dotMs, 6000.0 / cpm);
        EXPECT_NEAR(spacing.charGapMs, 3 * spacing.dotMs, 1e-9);
        EXPECT_NEAR(spacing.wordGapMs, 7 * spacing.dotMs, 1e-9);
    }
}

TEST(Farnsworth, StretchedGapsFollowTheFormula) {
    struct Case {
        int charCpm, effectiveCpm;
        double dotMs, charGapMs, wordGapMs;
    };
    // By hand: at c = 20, s = 10 wpm, t = (1200 - 372) / 200 = 4.14 s; 3t/19 and 7t/19.
    // At c = 25, s = 5 wpm, t = (1500 - 186) / 125 = 10.512 s.
    // An effective speed above the character speed is the character speed; below 5 cpm, 5:
    // at c = 5, s = 1 wpm, t = (300 - 37.2) / 5 = 52.56 s.
    const Case cases[] = {
        {100, 50, 60.0, 12420.0 / 19, 28980.0 / 19},
        {125, 25, 48.0, 31536.0 / 19, 73584.0 / 19},
        {100, 400, 60.0, 180.0, 420.0},
        {25, 0, 240.0, 157680.0 / 19, 367920.0 / 19},
    };
    // Speeds here are in characters per minute, five per word, so 100 / 50 is the c = 20, s = 10
    // case of the comment. The dot follows the character speed alone (6000 / 100 = 60 ms); only
    // the two gaps stretch. The {100, 400} case clamps to equal speeds, so it gets the plain 3 and
    // 7 dots of 60 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charCpm << " / " << c.effectiveCpm);
        const Spacing spacing = farnsworthSpacing(c.charCpm, c.effectiveCpm);
        EXPECT_NEAR(spacing.dotMs, c.dotMs, 1e-9);
        EXPECT_NEAR(spacing.charGapMs, c.charGapMs, 1e-9);
        EXPECT_NEAR(spacing.wordGapMs, c.wordGapMs, 1e-9);
    }
}

// PARIS and its word gap are one word: at the effective speed the next PARIS starts exactly a
// word's time later, however fast its characters run.
TEST(Farnsworth, ParisRunsAtTheEffectiveSpeed) {
    const DrillItem paris = {15, 0, 17, 8, 18};
    for (const auto& [charCpm, effectiveCpm] : {std::pair{100, 50}, {100, 100}, {150, 60}, {250, 65}}) {
        SCOPED_TRACE(testing::Message() << charCpm << " / " << effectiveCpm);
        const TextSchedule schedule =
            scheduleText({{paris, paris}}, farnsworthSpacing(charCpm, effectiveCpm));
        ASSERT_EQ(schedule.characters.size(), 10u);
        // One word at the effective speed: 50 cpm is 10 words a minute, so 6000 ms. characters[5]
        // is the first character of the second item. The schedule ends on the last mark, with no
        // word gap after it, so its length is two words less one word gap.
        const double wordMs = 60000.0 / (effectiveCpm / 5.0);
        EXPECT_NEAR(schedule.characters[5].startMs, wordMs, 1e-6);
        EXPECT_EQ(schedule.characters[5].item, 1u);
        EXPECT_NEAR(schedule.lengthMs, 2 * wordMs - farnsworthSpacing(charCpm, effectiveCpm).wordGapMs, 1e-6);
    }
}

TEST(Farnsworth, ScheduleHasEveryMarkAndGapExactly) {
    // Dot 10 ms, character gap 35, word gap 77. E runs 0 to 10; M starts at 45, dashes at 45 and
    // 85 with one 10 ms element gap between, ending at 115; T starts at 115 + 77 = 192 and ends at
    // 222. The empty item and the indices -1 and characterCount give nothing and add no gap.
    const Spacing spacing{10.0, 35.0, 77.0};
    // E, then M after a character gap; an empty item adds no second gap; T after a word gap;
    // an index with no code is skipped without a gap of its own.
    const DrillText text{{{4, 12}, {}, {-1, 19, characterCount}}, Alphabet::latin};
    const TextSchedule schedule = scheduleText(text, spacing);

    const std::vector<std::pair<double, double>> marks = {{0, 10}, {45, 30}, {85, 30}, {192, 30}};
    ASSERT_EQ(schedule.marks.size(), marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_DOUBLE_EQ(schedule.marks[i].startMs, marks[i].first) << i;
        EXPECT_DOUBLE_EQ(schedule.marks[i].lengthMs, marks[i].second) << i;
    }
    ASSERT_EQ(schedule.characters.size(), 3u);
    const PlayedCharacter m = schedule.characters[1];
    const PlayedCharacter t = schedule.characters[2];
    EXPECT_EQ(m.charIndex, 12);
    EXPECT_EQ(m.item, 0u);
    EXPECT_DOUBLE_EQ(m.startMs, 45);
    EXPECT_DOUBLE_EQ(m.endMs, 115);
    EXPECT_EQ(t.charIndex, 19);
    EXPECT_EQ(t.item, 2u);
    EXPECT_DOUBLE_EQ(t.startMs, 192);
    EXPECT_DOUBLE_EQ(schedule.lengthMs, 222);

    // An empty text schedules nothing: no marks and zero length.
    EXPECT_EQ(scheduleText({}, spacing).lengthMs, 0.0);
    EXPECT_TRUE(scheduleText({}, spacing).marks.empty());
}

TEST(Farnsworth, OneCharacterAloneStartsAtZero) {
    const Spacing spacing = farnsworthSpacing(100, 50);
    // ゜ ..--. : 1 + 1 + 1 + 1 + 3 + 1 + 3 + 1 + 1 dots.
    const TextSchedule schedule = scheduleCharacter(73, spacing);
    ASSERT_EQ(schedule.marks.size(), 5u);
    EXPECT_DOUBLE_EQ(schedule.marks.front().startMs, 0);
    EXPECT_NEAR(schedule.lengthMs, 13 * 60.0, 1e-9);
    ASSERT_EQ(schedule.characters.size(), 1u);
    EXPECT_NEAR(schedule.characters[0].endMs, 13 * 60.0, 1e-9);
    // An index with no code gives an empty schedule.
    EXPECT_TRUE(scheduleCharacter(-1, spacing).marks.empty());
}

// ---- Koch lessons ----------------------------------------------------------------------------

TEST(Koch, LatinCourseRunsInTheKnownOrder) {
    const std::vector<int>& order = kochOrder(Alphabet::latin);
    // Position 16 in this run is the =, which the next check ties to the five-element code.
    EXPECT_EQ(plainItem(order), "KMURESNAPTLWI.JZ=FOY,VG5/Q92H38B?47C1D60X");
    // The sign read as ＝ is the Latin BT, never a kana.
    EXPECT_EQ(characterCode(order[16]), "-...-");
    // There are 41 characters and 40 lessons, because lesson 1 already holds two: lesson n holds
    // the first n + 1. Lessons out of range clamp, so 0 reads as 1 and 1000 as 40, the whole
    // order.
    EXPECT_EQ(kochLessonCount(Alphabet::latin), 40);
    EXPECT_EQ(plainItem(kochCharacters(Alphabet::latin, 1)), "KM");
    EXPECT_EQ(plainItem(kochCharacters(Alphabet::latin, 3)), "KMUR");
    EXPECT_EQ(plainItem(kochCharacters(Alphabet::latin, 0)), "KM");
    EXPECT_EQ(kochCharacters(Alphabet::latin, 1000), order);
    EXPECT_EQ(clampKochLesson(Alphabet::latin, -3), 1);
    EXPECT_EQ(clampKochLesson(Alphabet::latin, 41), 40);
}

TEST(Koch, KanaCourseTeachesEveryKanaOnceAndItsMarks) {
    const std::vector<int>& order = kochOrder(Alphabet::kana);
    // The course must teach every kana, wi and we, and the two marks ー and 、, each once. The set
    // comparison and the size comparison together rule out both a missing character and a repeat.
    std::set<int> expected;
    for (const std::string_view run : {charsets::kana, charsets::wiWe, std::string_view("ー、")})
        for (const int index : charsets::indicesOf(run, Alphabet::kana)) expected.insert(index);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), expected);
    EXPECT_EQ(order.size(), expected.size()) << "a character comes twice";
    // One lesson fewer than characters, since the first lesson teaches a pair.
    EXPECT_EQ(kochLessonCount(Alphabet::kana), static_cast<int>(order.size()) - 1);
    // The first pair sounds nothing alike: different lengths, different first elements.
    const std::string_view first = characterCode(order[0]);
    const std::string_view second = characterCode(order[1]);
    EXPECT_NE(first.front(), second.front());
    EXPECT_GE(std::max(first.size(), second.size()) - std::min(first.size(), second.size()), 2u);
    // Codes one element apart (one added, dropped or changed) never come within two lessons.
    const auto oneApart = [](std::string_view a, std::string_view b) {
        if (a == b) return true;
        if (a.size() > b.size()) std::swap(a, b);
        std::size_t same = 0;
        while (same < a.size() && a[same] == b[same]) ++same;
        const std::size_t skip = a.size() == b.size() ? 1 : 0;
        return b.size() - a.size() <= 1 && a.substr(std::min(same + skip, a.size())) == b.substr(same + 1);
    };
    // Each character is compared with the next two in the order, since j runs from i + 1 to i + 2.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < std::min(i + 3, order.size()); ++j)
            EXPECT_FALSE(oneApart(characterCode(order[i]), characterCode(order[j])))
                << characterLabel(order[i]) << " " << characterLabel(order[j]);
}

// Lesson 5 holds six characters. Over 60000 characters the groups must come in every length from 1
// to 7, and every character of the lesson must appear.
TEST(Koch, TextsHoldOnlyTheLessonAndTheNewestComesTwiceAsOften) {
    for (const Alphabet alphabet : {Alphabet::latin, Alphabet::kana}) {
        const int lesson = 5;
        const std::vector<int> characters = kochCharacters(alphabet, lesson);
        std::mt19937 random(7);
        const DrillText text = composeText({Material::koch, alphabet, lesson, {}, nullptr}, 60000, random);
        EXPECT_EQ(text.alphabet, alphabet);
        std::map<int, int> seen;
        std::set<std::size_t> lengths;
        for (const DrillItem& group : text.items) {
            lengths.insert(group.size());
            for (const int index : group) ++seen[index];
        }
        EXPECT_EQ(lengths, (std::set<std::size_t>{1, 2, 3, 4, 5, 6, 7}));
        ASSERT_EQ(seen.size(), characters.size());
        double others = 0;
        // This is the mean count of all but the newest character, which is characters.back(). The
        // newest must come 1.8 to 2.2 times as often as that mean.
        for (std::size_t i = 0; i + 1 < characters.size(); ++i) others += seen[characters[i]];
        others /= static_cast<double>(characters.size() - 1);
        const double ratio = seen[characters.back()] / others;
        EXPECT_GT(ratio, 1.8);
        EXPECT_LT(ratio, 2.2);
    }
}

// ---- composed texts ---------------------------------------------------------------------------

TEST(Compose, TextsReachTheLengthAndStopThere) {
    // Each material must reach the target length and stop at the first item that does so: dropping
    // the last item must leave it short. With a target of 1, that is a single item of any length.
    const std::vector<int> pool = {0, 1, 2};
    for (const Material material :
         {Material::koch, Material::groups, Material::words, Material::callsigns, Material::abbreviations}) {
        for (const int characters : {1, 20, 57}) {
            SCOPED_TRACE(testing::Message() << materialName(material) << " " << characters);
            std::mt19937 random(1);
            const DrillText text =
                composeText({material, Alphabet::latin, 3, pool, nullptr}, characters, random);
            std::size_t length = 0;
            for (const DrillItem& item : text.items) length += item.size();
            EXPECT_GE(length, static_cast<std::size_t>(characters));
            ASSERT_FALSE(text.items.empty());
            EXPECT_LT(length - text.items.back().size(), static_cast<std::size_t>(characters));
        }
    }
}

TEST(Compose, ASeedRepeatsItsText) {
    // Two generators seeded alike must give the same text for every material, and a different seed
    // a different one.
    const std::vector<int> pool = {26, 27, 28, 72};
    for (const Material material :
         {Material::koch, Material::groups, Material::words, Material::callsigns, Material::abbreviations}) {
        SCOPED_TRACE(materialName(material));
        const MaterialChoice choice{material, Alphabet::kana, 10, pool, nullptr};
        std::mt19937 first(42), again(42), other(43);
        const std::string text = plainDrillText(composeText(choice, 100, first));
        EXPECT_EQ(plainDrillText(composeText(choice, 100, again)), text);
        EXPECT_NE(plainDrillText(composeText(choice, 100, other)), text);
    }
}

TEST(Compose, GroupsAreFiveFromThePool) {
    std::mt19937 random(3);
    // The pool holds -4 and 500, which never show up in the groups: only 26, 72 and 85 are drawn,
    // five to a group. An empty pool gives no items at all.
    const DrillText text =
        composeText({Material::groups, Alphabet::kana, 1, {26, 72, -4, 500, 85}, nullptr}, 200, random);
    EXPECT_EQ(text.alphabet, Alphabet::kana);
    std::set<int> seen;
    for (const DrillItem& group : text.items) {
        EXPECT_EQ(group.size(), 5u);
        seen.insert(group.begin(), group.end());
    }
    EXPECT_EQ(seen, (std::set<int>{26, 72, 85}));

    EXPECT_TRUE(composeText({Material::groups, Alphabet::latin, 1, {}, nullptr}, 50, random).items.empty());
}

// Every character of the built-in lists is one the Latin set sends, and sends as written.
TEST(Compose, ListsAreSentAsWritten) {
    // An index counts as sendable when it lies in [0, firstReadOnly).
    const auto sendable = [](const DrillItem& item) {
        return std::ranges::all_of(item, [](int index) { return index >= 0 && index < firstReadOnly; });
    };
    std::set<std::string> words;
    // Common words must be capital A to Z only, each listed once, and there must be at least 200
    // of them.
    for (const std::string& word : commonWords()) {
        EXPECT_TRUE(std::regex_match(word, std::regex("[A-Z]+"))) << word;
        EXPECT_TRUE(words.insert(word).second) << word << " comes twice";
    }
    EXPECT_GE(words.size(), 200u);
    for (const Material material : {Material::words, Material::abbreviations}) {
        const std::vector<std::string>& list =
            material == Material::words ? commonWords() : abbreviationList();
        std::mt19937 random(5);
        // Across 5000 characters of each list material, every item must render as an entry of its
        // own list.
        for (const DrillItem& item :
             composeText({material, Alphabet::latin, 1, {}, nullptr}, 5000, random).items) {
            EXPECT_TRUE(sendable(item)) << plainItem(item);
            EXPECT_NE(std::ranges::find(list, plainItem(item)), list.end()) << plainItem(item);
        }
    }
}

TEST(Compose, CallsignsFollowRealPrefixes) {
    std::mt19937 random(11);
    // The pattern is a prefix of one or two letters or a digit and a letter, then one digit, then
    // one to three letters.
    const std::regex call("([A-Z]{1,2}|[0-9][A-Z])[0-9][A-Z]{1,3}");
    std::set<std::string> prefixes;
    const DrillText text = composeText({Material::callsigns, Alphabet::latin, 1, {}, nullptr}, 20000, random);
    for (const DrillItem& item : text.items) {
        const std::string plain = plainItem(item);
        EXPECT_TRUE(std::regex_match(plain, call)) << plain;
        EXPECT_TRUE(std::ranges::all_of(item, [](int index) { return index >= 0 && index < firstReadOnly; }));
        // The first two characters of each call are collected, so that the named prefixes can be
        // checked as seen at least once across 20000 characters.
        prefixes.insert(plain.substr(0, 2));
    }
    for (const std::string_view prefix : {"JA", "JH", "JS", "7K", "7N", "8J", "W1", "DL", "VK"})
        EXPECT_TRUE(prefixes.contains(std::string(prefix))) << prefix;
    EXPECT_FALSE(prefixes.contains("JT")) << "Mongolia's, not Japan's";
    // 7K .. 7N calls are given in area 1 only.
    for (const DrillItem& item : text.items) {
        const std::string plain = plainItem(item);
        // For the prefixes that start with 7 the prefix is two characters, so plain[2] is the area
        // digit, and it must be 1 to 4.
        if (plain[0] == '7') {
            EXPECT_TRUE(plain[2] >= '1' && plain[2] <= '4') << plain;
        }
    }
}

TEST(Compose, PlainTextSeparatesItemsWithOneSpace) {
    // Items are joined by one space with none at the end; indices from either set render by their
    // own labels, and an empty text gives an empty string.
    EXPECT_EQ(plainDrillText({{{10, 12}, {100}, {39, 72, 71}}, Alphabet::latin}), "KM = カ゛ン");
    EXPECT_EQ(plainDrillText({}), "");
}

TEST(Compose, MaterialNamesGoBothWays) {
    // Every material survives the round trip through its name; an unknown or empty name gives no
    // material.
    for (const Material material : allMaterials)
        EXPECT_EQ(materialFromName(materialName(material)), material);
    EXPECT_EQ(materialName(Material::abbreviations), "abbreviations");
    EXPECT_EQ(materialFromName("qso"), std::nullopt);
    EXPECT_EQ(materialFromName(""), std::nullopt);
}

// ---- the user's own text ------------------------------------------------------------------

TEST(UserTextParse, FoldsWhatTheCodeCannotTellApart) {
    struct Case {
        std::string_view text;
        std::vector<std::string> lines;
        std::vector<std::string> leftOut;
    };
    const Case cases[] = {
        {"cq de ja1abc k", {"latin: CQ DE JA1ABC K"}, {}},
        {"ｃｑ　ＪＡ１ＡＢＣ", {"latin: CQ JA1ABC"}, {}},
        {"(73) BT = a/b?", {"latin: (73) BT = A/B?"}, {}},
        {"がっこう", {"kana: カ゛ツコウ"}, {}},
        {"パン ヴァイオリン", {"kana: ハ゜ン ウ゛アイオリン"}, {}},
        {"ｶﾞｯｺｳ ﾊﾟﾝ", {"kana: カ゛ツコウ ハ゜ン"}, {}},
        {"か\u3099ん", {"kana: カ゛ン"}, {}},
        {"ぁぃぅぇぉゃゅょゎヵヶ", {"kana: アイウエオヤユヨワカケ"}, {}},
        {"ヷヸヹヺ", {"kana: ワ゛ヰ゛ヱ゛ヲ゛"}, {}},
        {"ゐゑを ラーメン、１２０", {"kana: ヰヱヲ ラーメン、120"}, {}},
        {"A\n\n \t\u3000\nB", {"latin: A", "latin: B"}, {}},
        {"AB\r\nCD\r\n", {"latin: AB", "latin: CD"}, {}},
        {"きょうは TEST です", {"kana: キヨウハ テ゛ス"}, {"T", "E", "S"}},
        {"「こんにちは」。", {"kana: コンニチハ」"}, {"「", "。"}},
        {"don't; can't;", {"latin: DONT CANT"}, {"'", ";"}},
        {"###\nOK", {"latin: OK"}, {"#"}},
        {"AB\xFF"
         "CD\xC0\xAF\xED\xA0\x80!\xE3\x81",
         {"latin: ABCD!"},
         {"\uFFFD"}},
        {"73 😀 ＋", {"latin: 73"}, {"😀", "＋"}},
    };
    // Each case checks both the lines, as alphabet plus plain words, and the characters left out.
    // The expectations list each left-out character once, in the order first met: TEST on a kana
    // line gives T, E and S, and every malformed UTF-8 byte sequence in one text folds to a single
    // U+FFFD.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const UserText text = parseUserText(c.text);
        EXPECT_EQ(describe(text), c.lines);
        EXPECT_EQ(text.leftOut, c.leftOut);
    }
}

// The brackets share a label but not a code: each line takes its own alphabet's.
TEST(UserTextParse, BracketsAreTheLinesAlphabets) {
    // Both lines use charsets::indexOf with the same bracket labels, but the first line's brackets
    // must be the Latin set's entries and the second line's the kana set's.
    const UserText text = parseUserText("(1)\n（ア）");
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0].words[0], (DrillItem{charsets::indexOf("（", Alphabet::latin), 76,
                                                 charsets::indexOf("）", Alphabet::latin)}));
    EXPECT_EQ(text.lines[1].words[0], (DrillItem{charsets::indexOf("（", Alphabet::kana), 60,
                                                 charsets::indexOf("）", Alphabet::kana)}));
}

class UserTextFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place and creates a new directory under that
        // name, so std::string's writable data() is passed; a failure aborts the test before any
        // file is written.
        std::string pattern = testing::TempDir() + "velkaro_drill_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    // Removes the folder and everything the test wrote or created in it, the FIFO included.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& content) {
        const std::string path = folder_ + "/" + name;
        // The temporary stream writes and closes at the end of this statement, so the file is
        // complete before its path is returned; binary mode keeps bytes such as CR as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::string folder_;
};

TEST_F(UserTextFile, ReadsTheFile) {
    // The result is read with value() only after isError() has been checked.
    const ErrorOr<UserText> text = readUserText(write("qso.txt", "cq de ja1abc\nこんにちは\n"));
    ASSERT_FALSE(text.isError()) << text.error().message;
    EXPECT_EQ(describe(text.value()), (std::vector<std::string>{"latin: CQ DE JA1ABC", "kana: コンニチハ"}));
}

TEST_F(UserTextFile, SaysWhyItCannotBeUsed) {
    // A FIFO is made so that a path which exists but is not a regular file can be refused.
    ASSERT_EQ(::mkfifo((folder_ + "/pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string why;
        int code;
    };
    const Case cases[] = {
        {folder_ + "/missing.txt", std::strerror(ENOENT), ENOENT},
        {folder_, "not a plain file", 0},
        {folder_ + "/pipe", "not a plain file", 0},
        {write("big.txt", std::string((1 << 20) + 1, 'E')), "larger than 1 MiB", 0},
        {write("empty.txt", ""), "nothing that can be sent", 0},
        {write("signs.txt", "### ;;;\n\n"), "nothing that can be sent", 0},
    };
    // Every failure message must name the path and the reason on a single line. Only the missing
    // file carries errno (ENOENT); refusals made by the reader itself carry code 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ErrorOr<UserText> text = readUserText(c.path);
        ASSERT_TRUE(text.isError());
        EXPECT_NE(text.error().message.find(c.path), std::string::npos) << text.error().message;
        EXPECT_NE(text.error().message.find(c.why), std::string::npos) << text.error().message;
        EXPECT_EQ(text.error().message.find('\n'), std::string::npos);
        EXPECT_EQ(text.error().code, c.code);
    }
    // A file of exactly 1 MiB is accepted, so only a size past it is refused.
    EXPECT_FALSE(readUserText(write("full.txt", std::string(1 << 20, 'E'))).isError());
}

// ---- the user's text as material ----------------------------------------------------------

TEST(FileMaterial, LinesComeInOrderAndComeRound) {
    // Lines of 2, 3 and 2 characters. Target 4: AB makes 2 and CDE makes 5, so "AB CDE". Then FG
    // and AB make 4. Target 1 takes CDE alone. Target 9: FG 2, AB 4, CDE 7, FG 9. The place then
    // sits at index 1, CDE.
    const UserText user = parseUserText("AB\nCDE\nFG\n");
    const MaterialChoice choice{Material::file, Alphabet::latin, 1, {}, &user};
    std::mt19937 random(1);
    FilePlace place;
    // Whole lines until the length is reached; a line longer than the text is sent whole.
    const std::vector<std::pair<int, std::string>> texts = {
        {4, "AB CDE"}, {4, "FG AB"}, {1, "CDE"}, {9, "FG AB CDE FG"}, {2, "AB"}};
    for (const auto& [characters, expected] : texts)
        EXPECT_EQ(plainDrillText(composeText(choice, characters, random, &place)), expected);
    EXPECT_EQ(place.line, 1u);

    // Without a place it always starts at the top; a place past the end comes round.
    EXPECT_EQ(plainDrillText(composeText(choice, 1, random)), "AB");
    place.line = 7;
    EXPECT_EQ(plainDrillText(composeText(choice, 1, random, &place)), "CDE");
}

TEST(FileMaterial, OneTextKeepsToOneAlphabet) {
    // The chosen alphabet does not override the lines' own. Even with a target of 100 each text
    // stops where the alphabet changes, so CQ stands alone, the two kana lines go together, and DE
    // wraps back to CQ.
    const UserText user = parseUserText("CQ\nこんにちは\nさようなら\nDE\n");
    const MaterialChoice choice{Material::file, Alphabet::latin, 1, {}, &user};
    std::mt19937 random(1);
    FilePlace place;
    const std::vector<std::pair<std::string, Alphabet>> texts = {
        {"CQ", Alphabet::latin}, {"コンニチハ サヨウナラ", Alphabet::kana}, {"DE CQ", Alphabet::latin}};
    for (const auto& [expected, alphabet] : texts) {
        const DrillText text = composeText(choice, 100, random, &place);
        EXPECT_EQ(plainDrillText(text), expected);
        EXPECT_EQ(text.alphabet, alphabet);
    }

    // An empty parsed text and a missing user text both compose to no items.
    const UserText empty = parseUserText("");
    EXPECT_TRUE(
        composeText({Material::file, Alphabet::latin, 1, {}, &empty}, 10, random, &place).items.empty());
    EXPECT_TRUE(composeText({Material::file, Alphabet::latin, 1, {}, nullptr}, 10, random).items.empty());
}

}  // namespace
