// The copied answer: romaji turned into kana as Morse sends them, keys and input-method
// text in either alphabet, taking back, and when each character was typed; then the
// judging of a copied text against the characters played.
#include "drill/CopyAnswer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "CharacterSets.h"
#include "drill/CopyScore.h"
#include "morse/MorseCode.h"

namespace {

// The answer's characters in a row, a '|' between two, so a kana and its mark typed as
// one character would show.
std::string charactersOf(const CopyAnswer& answer) {
    std::string out;
    for (const TypedCharacter& c : answer.characters()) out += (out.empty() ? "" : "|") + c.ch;
    return out;
}

// `keys` typed one key at a time, 100 ms apart from 100 on.
void typeKeys(CopyAnswer& answer, std::string_view keys) {
    double atMs = 0.0;
    for (const char key : keys) answer.type(std::string_view(&key, 1), atMs += 100.0);
}

struct TypingCase {
    const char* keys;
    const char* expected;  // the characters after finish(), '|' between two
};

void expectTyped(Alphabet alphabet, const std::vector<TypingCase>& cases) {
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.keys);
        CopyAnswer answer(alphabet);
        typeKeys(answer, c.keys);
        answer.finish();
        EXPECT_EQ(charactersOf(answer), c.expected);
        EXPECT_EQ(answer.pending(), "");
    }
}

TEST(CopyAnswer, RomajiBecomeKanaAsMorseSendsThem) {
    expectTyped(Alphabet::kana, {
                                    {"ka", "カ"},
                                    {"shisi", "シ|シ"},
                                    {"chiti", "チ|チ"},
                                    {"tsutu", "ツ|ツ"},
                                    {"fuhu", "フ|フ"},
                                    {"jizi", "シ|゛|シ|゛"},
                                    {"wiwewo", "ヰ|ヱ|ヲ"},
                                    {"ga", "カ|゛"},
                                    {"pa", "ハ|゜"},
                                    {"vu", "ウ|゛"},
                                    {"kya", "キ|ヤ"},
                                    {"gyo", "キ|゛|ヨ"},
                                    {"KA", "カ"},
                                    // ン: nn, n before another consonant, n', and n at the end
                                    {"nnna", "ン|ナ"},
                                    {"kanji", "カ|ン|シ|゛"},
                                    {"kin'ya", "キ|ン|ヤ"},
                                    {"kinya", "キ|ニ|ヤ"},
                                    {"hon", "ホ|ン"},
                                    // a doubled consonant is っ, sent as ツ
                                    {"kekka", "ケ|ツ|カ"},
                                    {"maccha", "マ|ツ|チ|ヤ"},
                                    // the kana keyboard's marks, and the signs
                                    {"ka@", "カ|゛"},
                                    {"ha[", "ハ|゜"},
                                    {"ra-men", "ラ|ー|メ|ン"},
                                    {"a,i]", "ア|、|イ|」"},
                                    // digits and spaces end the romaji before them
                                    {"5nn1", "5|ン|1"},
                                    {"n5", "ン|5"},
                                    {"hon ka", "ホ|ン| |カ"},
                                    {"k a", "K| |ア"},
                                    // letters that make no kana are kept as letters
                                    {"q", "Q"},
                                    {"kqa", "K|Q|ア"},
                                    {"ky", "K|Y"},
                                });
}

TEST(CopyAnswer, LatinKeysAreUpperCasedAndSpacesKeptOnce) {
    expectTyped(Alphabet::latin, {
                                     {"cq de ja1abc", "C|Q| |D|E| |J|A|1|A|B|C"},
                                     {"  a  b ", "A| |B| "},
                                     {"?/@.", "?|/|@|."},
                                     {"kanji", "K|A|N|J|I"},
                                 });
}

TEST(CopyAnswer, InputMethodTextIsTakenAsItComes) {
    struct Case {
        Alphabet alphabet;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {Alphabet::kana, "カ", "カ"},
        {Alphabet::kana, "が", "カ|゛"},
        {Alphabet::kana, "ぱっきゃ", "ハ|゜|ツ|キ|ヤ"},
        {Alphabet::kana, "ヴヲ", "ウ|゛|ヲ"},
        {Alphabet::kana, "か\u3099", "カ|゛"},      // the combining voicing mark
        {Alphabet::kana, "コ\u3000ヨ", "コ| |ヨ"},  // the ideographic space
        {Alphabet::kana, "１２", "1|2"},
        {Alphabet::latin, "ＣＱ", "C|Q"},
        {Alphabet::latin, "ａ", "A"},
        {Alphabet::latin, "é", "é"},
        {Alphabet::latin,
         "\xFF"
         "A",
         "\xFF|A"},  // not UTF-8: kept, byte by byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CopyAnswer answer(c.alphabet);
        answer.type(c.text, 500.0);
        EXPECT_EQ(charactersOf(answer), c.expected);
        for (const TypedCharacter& t : answer.characters()) EXPECT_EQ(t.atMs, 500.0);
    }
}

// Every voiced, half-voiced and small kana, in katakana and hiragana, as the kana Morse
// sends and its mark; the plain kana as they are.
TEST(CopyAnswer, InputMethodKanaAreSplitAsMorseSendsThem) {
    struct Case {
        const char* typed;
        const char* kana;
        const char* mark;  // after each kana; "" for none
    };
    const Case cases[] = {
        {"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴヷヸヹヺ",
         "カキクケコサシスセソタチツテトハヒフヘホウワヰヱヲ", "゛"},
        {"がぎぐげござじずぜぞだぢづでどばびぶべぼゔ", "カキクケコサシスセソタチツテトハヒフヘホウ", "゛"},
        {"パピプペポぱぴぷぺぽ", "ハヒフヘホハヒフヘホ", "゜"},
        {"ァィゥェォッャュョヮヵヶぁぃぅぇぉっゃゅょゎ", "アイウエオツヤユヨワカケアイウエオツヤユヨワ", ""},
        {"アカサタナハマヤラワヰヱヲンいろはゝー", "アカサタナハマヤラワヰヱヲンイロハゝー", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string expected;
        for (const std::string& kana : charsets::labelsOf(c.kana))
            expected += (expected.empty() ? "" : "|") + kana + (*c.mark ? std::string("|") + c.mark : "");
        CopyAnswer answer(Alphabet::kana);
        answer.type(c.typed, 0.0);
        EXPECT_EQ(charactersOf(answer), expected);
    }
}

TEST(CopyAnswer, AnInputMethodsTextEndsTheRomajiBeforeIt) {
    CopyAnswer answer(Alphabet::kana);
    typeKeys(answer, "kan");
    answer.type("が", 1000.0);
    EXPECT_EQ(charactersOf(answer), "カ|ン|カ|゛");
}

TEST(CopyAnswer, PendingLettersAreShownUntilTheyMakeAKana) {
    CopyAnswer answer(Alphabet::kana);
    typeKeys(answer, "kaky");
    EXPECT_EQ(charactersOf(answer), "カ");
    EXPECT_EQ(answer.pending(), "ky");
    EXPECT_EQ(answer.text(), "カky");
    EXPECT_FALSE(answer.empty());
    answer.type("o", 1000.0);
    EXPECT_EQ(answer.text(), "カキヨ");
    EXPECT_EQ(answer.pending(), "");
}

// Each kana is timed by the key that completed it; one read from letters that can no
// longer make anything else (ン before a consonant, a doubled consonant's ツ, n at the
// end) by its own letter, not by the key that showed it.
TEST(CopyAnswer, EachCharacterIsTimedByTheKeyThatCompletedIt) {
    struct Case {
        const char* keys;  // typed at 100, 200, ...
        std::vector<double> times;
    };
    const Case cases[] = {
        {"ka", {200}},       {"kanka", {200, 300, 500}}, {"kka", {100, 300}}, {"gya", {300, 300, 300}},
        {"hon", {200, 300}}, {"a b", {100, 200, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CopyAnswer answer(Alphabet::kana);
        typeKeys(answer, c.keys);
        answer.finish();
        std::vector<double> times;
        for (const TypedCharacter& t : answer.characters()) times.push_back(t.atMs);
        EXPECT_EQ(times, c.times);
    }
}

// '<' stands for the backspace key.
TEST(CopyAnswer, BackspaceTakesBackAPendingLetterElseOneCharacter) {
    struct Case {
        Alphabet alphabet;
        const char* keys;
        const char* text;
    };
    const Case cases[] =
        {
            {Alphabet::kana, "k<", ""},        {Alphabet::kana, "kak<", "カ"},
            {Alphabet::kana, "ky<a", "カ"},    {Alphabet::kana, "ka<", ""},
            {Alphabet::kana, "ga<", "カ"},  // カ゛ is two characters, as it is sent
            {Alphabet::kana, "kya<", "キ"},    {Alphabet::kana, "kas<i", "カイ"},
            {Alphabet::kana, "<<ka", "カ"},    {Alphabet::latin, "ab<c", "AC"},
            {Alphabet::latin, "a b<<c", "AC"},  // the word space is a character too
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CopyAnswer answer(c.alphabet);
        double atMs = 0.0;
        for (const char key : std::string_view(c.keys)) {
            if (key == '<') {
                answer.backspace();
            } else {
                answer.type(std::string_view(&key, 1), atMs += 100.0);
            }
        }
        EXPECT_EQ(answer.text(), c.text);
        EXPECT_EQ(answer.empty(), std::string_view(c.text).empty());
    }
}

// ---- the judging ------------------------------------------------------------------------

constexpr double charMs = 1000.0;  // each sent character's slot
constexpr double soundMs = 500.0;  // its sound, from its slot's start
constexpr double forever = std::numeric_limits<double>::infinity();

// Latin letters as played, items split at spaces: character i sounds from i * charMs.
std::vector<PlayedCharacter> played(std::string_view letters) {
    std::vector<PlayedCharacter> out;
    std::size_t item = 0;
    for (const char c : letters) {
        if (c == ' ') {
            ++item;
            continue;
        }
        const double startMs = static_cast<double>(out.size()) * charMs;
        const std::string label =
            charsets::labelsOf(charsets::latinLetters)[static_cast<std::size_t>(c - 'A')];
        out.push_back({charsets::indexOf(label, Alphabet::latin), item, startMs, startMs + soundMs});
    }
    return out;
}

// `keys` typed on a Latin answer, each key `afterMs` after the sound of the character
// in its place ended.
std::vector<TypedCharacter> typedAfterEach(std::string_view keys, double afterMs) {
    CopyAnswer answer;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        answer.type(keys.substr(i, 1), static_cast<double>(i) * charMs + soundMs + afterMs);
    }
    return answer.characters();
}

// The results in a row: "A" right, "A>X" A sent and X typed, "A-" missed, "X+" extra.
std::string resultsOf(const CopyScore& score) {
    std::string out;
    for (const CopyCharResult& c : score.chars) {
        if (!out.empty()) out += ' ';
        out += c.result.ch;
        switch (c.result.verdict) {
            case CharVerdict::right:
                break;
            case CharVerdict::wrong:
                out += '>' + c.typed;
                break;
            case CharVerdict::missed:
                out += '-';
                break;
            case CharVerdict::extra:
                out += '+';
                break;
        }
    }
    return out;
}

std::vector<std::string> labels(std::string_view letters) {
    std::vector<std::string> out;
    for (const char c : letters) out.emplace_back(1, c);
    return out;
}

TEST(ScoreCopy, TypedCharactersAreLinedUpWithTheSentOnes) {
    struct Case {
        const char* name;
        const char* typed;
        const char* results;
        std::vector<int> sentIndex;
        int right;
        const char* weakest;
    };
    const Case cases[] = {
        {"all right", "PARIS", "P A R I S", {0, 1, 2, 3, 4}, 5, ""},
        {"one wrong: what was typed is kept", "PXRIS", "P A>X R I S", {0, 1, 2, 3, 4}, 4, "A"},
        {"the last ones missed", "PAR", "P A R I- S-", {0, 1, 2, 3, 4}, 3, "IS"},
        {"one typed twice", "PAARIS", "P A A+ R I S", {0, 1, -1, 2, 3, 4}, 5, ""},
        {"one left out", "PRIS", "P A- R I S", {0, 1, 2, 3, 4}, 4, "A"},
        {"lower case and word spaces do not count", "p a ris ", "P A R I S", {0, 1, 2, 3, 4}, 5, ""},
        {"nothing typed", "", "P- A- R- I- S-", {0, 1, 2, 3, 4}, 0, "PARIS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyScore score = scoreCopy(played("PA RIS"), typedAfterEach(c.typed, 100.0), forever);
        EXPECT_EQ(resultsOf(score), c.results);
        std::vector<int> sentIndex;
        for (const CopyCharResult& r : score.chars) sentIndex.push_back(r.sentIndex);
        EXPECT_EQ(sentIndex, c.sentIndex);
        EXPECT_EQ(score.charsTotal, 5);
        EXPECT_EQ(score.charsRight, c.right);
        EXPECT_DOUBLE_EQ(score.percentRight(), 20.0 * c.right);
        EXPECT_EQ(score.weakest, labels(c.weakest));
    }
}

TEST(ScoreCopy, WeakestAsInRandomSend) {
    // A right once in two, B never: B first.
    const CopyScore score = scoreCopy(played("ABAB"), typedAfterEach("AXXX", 0.0), forever);
    EXPECT_EQ(score.weakest, labels("BA"));
}

TEST(ScoreCopy, KanaAreJudgedCharacterByCharacterAsSent) {
    const std::vector<int> sent = charsets::indicesOf("カ゛ン", Alphabet::kana);
    std::vector<PlayedCharacter> played;
    for (std::size_t i = 0; i < sent.size(); ++i)
        played.push_back(
            {sent[i], 0, static_cast<double>(i) * charMs, static_cast<double>(i) * charMs + soundMs});
    struct Case {
        const char* keys;
        const char* results;
    };
    const Case cases[] = {
        {"gann", "カ ゛ ン"},
        {"kann", "カ ゛- ン"},
        {"ka[nn", "カ ゛>゜ ン"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CopyAnswer answer(Alphabet::kana);
        typeKeys(answer, c.keys);
        EXPECT_EQ(resultsOf(scoreCopy(played, answer.characters(), forever)), c.results);
    }
}

// Right characters typed by the text's end are timed from their sound's end; one typed
// before its sound ended counts as at once.
TEST(ScoreCopy, ResponseTimesAndTheirMedian) {
    // Sounds end at 500, 1500, 2500 and 3500.
    const std::vector<TypedCharacter> typed = {{"A", 700.0}, {"B", 1400.0}, {"C", 2900.0}, {"D", 3900.0}};
    struct Case {
        const char* name;
        double typedUntilMs;
        std::vector<double> responses;  // NaN: none
        double median;
    };
    const double none = NAN;
    const Case cases[] = {
        {"all typed while it played: the middle two's mean", 4000.0, {200, 0, 400, 400}, 300.0},
        {"the last typed after the end", 3600.0, {200, 0, 400, none}, 200.0},
        {"the end as the last is typed", 3900.0, {200, 0, 400, 400}, 300.0},
        {"all after the end", 600.0, {none, none, none, none}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyScore score = scoreCopy(played("ABCD"), typed, c.typedUntilMs);
        ASSERT_EQ(score.chars.size(), c.responses.size());
        for (std::size_t i = 0; i < c.responses.size(); ++i) {
            if (std::isnan(c.responses[i])) {
                EXPECT_TRUE(std::isnan(score.chars[i].responseMs)) << i;
            } else {
                EXPECT_DOUBLE_EQ(score.chars[i].responseMs, c.responses[i]) << i;
            }
        }
        if (std::isnan(c.median)) {
            EXPECT_TRUE(std::isnan(score.medianResponseMs));
        } else {
            EXPECT_DOUBLE_EQ(score.medianResponseMs, c.median);
        }
    }
}

TEST(ScoreCopy, OnlyRightCharactersAreTimed) {
    const CopyScore score = scoreCopy(played("ABC"), typedAfterEach("AXCD", 100.0), forever);
    EXPECT_EQ(resultsOf(score), "A B>X C D+");
    EXPECT_DOUBLE_EQ(score.chars[0].responseMs, 100.0);
    EXPECT_TRUE(std::isnan(score.chars[1].responseMs));
    EXPECT_DOUBLE_EQ(score.chars[2].responseMs, 100.0);
    EXPECT_TRUE(std::isnan(score.chars[3].responseMs));
    EXPECT_DOUBLE_EQ(score.medianResponseMs, 100.0);
}

TEST(ScoreCopy, NothingSent) {
    const CopyScore empty = scoreCopy({}, {}, forever);
    EXPECT_TRUE(empty.chars.empty());
    EXPECT_EQ(empty.charsTotal, 0);
    EXPECT_TRUE(std::isnan(empty.percentRight()));
    EXPECT_TRUE(std::isnan(empty.medianResponseMs));

    const CopyScore typedOnly = scoreCopy({}, typedAfterEach("AB", 0.0), forever);
    EXPECT_EQ(resultsOf(typedOnly), "A+ B+");
    EXPECT_TRUE(typedOnly.weakest.empty());
}

}  // namespace
