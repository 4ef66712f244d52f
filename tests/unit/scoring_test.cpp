// The scoring of a random-send text: marks paired by time at their edge cases, characters
// aligned with the tie preferences, and whole keyings of one small text - sounded as the
// program sends it and keyed back through the real decoder - on time, late, with a
// character wrong, missed or extra, and stopped part way.
#include "morse/Scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "morse/Decoder.h"
#include "morse/MorseCode.h"

// For the failures' messages.
std::ostream& operator<<(std::ostream& os, const CharResult& r) {
    return os << r.ch << ':' << verdictName(r.verdict);
}

namespace {

constexpr double dotMs = 60.0;
constexpr double textStartMs = 1000.0;
constexpr double forever = std::numeric_limits<double>::infinity();
constexpr std::string_view sentText = "PARIS KOCHI";

std::string labelOf(char letter) { return characterLabel(letter - 'A'); }

// A text as it is sounded from `fromMs`: capital letters by the table's codes, "[..-.]" a
// code written out (labelled as the Latin set reads it), ' ' between groups; dash 3 dots,
// gaps of 1, 3 and 7 dots. The last character ends its group.
struct Layout {
    std::vector<TimedMark> marks;
    std::vector<SentCharacter> chars;
    double endMs = 0.0;  // after the last character's gap
};

Layout layOut(std::string_view text, double fromMs) {
    Layout out;
    double t = fromMs;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            out.chars.back().groupEnd = true;
            t += 4.0 * dotMs;  // a character's gap made a group's
            continue;
        }
        std::string code, label;
        if (text[i] == '[') {
            const std::size_t close = text.find(']', i);
            code = text.substr(i + 1, close - i - 1);
            const std::string_view read = labelOfCode(code, Alphabet::latin);
            label = read.empty() ? "[" + code + "]" : std::string(read);
            i = close;
        } else {
            code = characterCode(text[i] - 'A');
            label = labelOf(text[i]);
        }
        out.chars.push_back(
            {label, static_cast<int>(out.marks.size()), static_cast<int>(code.size()), false});
        for (std::size_t e = 0; e < code.size(); ++e) {
            if (e > 0) t += dotMs;
            const double length = (code[e] == '-' ? 3.0 : 1.0) * dotMs;
            out.marks.push_back({t, t + length});
            t += length;
        }
        t += 3.0 * dotMs;
    }
    out.chars.back().groupEnd = true;
    out.endMs = t + 4.0 * dotMs;
    return out;
}

// The fixture's text (or `sentLetters`) sent, and `keyed` keyed `shiftMs` after it and read
// by the decoder.
ScoringInput keying(std::string_view keyed, double shiftMs = 0.0, double scoredUntilMs = forever,
                    std::string_view sentLetters = sentText) {
    const Layout sent = layOut(sentLetters, textStartMs);
    const Layout hand = layOut(keyed, textStartMs + shiftMs);
    Decoder decoder(DecoderOptions{.speedCpm = static_cast<int>(6000.0 / dotMs)});
    for (const TimedMark& mark : hand.marks) {
        decoder.keyDown(mark.startMs);
        decoder.keyUp(mark.endMs);
    }
    decoder.finish();
    return {sent.marks, sent.chars, hand.marks, decoder.items(), dotMs, scoredUntilMs};
}

// Results written short: a letter (or "[.-.]", or "<SK>") is a character right; after it
// '?' and the character keyed in its place make it wrong, '-' missed and '+' extra.
std::vector<CharResult> results(std::string_view text) {
    std::vector<CharResult> out;
    const auto label = [&](std::size_t& i) {
        const char c = text[i];
        if (c != '[' && c != '<') return labelOf(c);
        const std::size_t close = text.find(c == '[' ? ']' : '>', i);
        std::string whole(text.substr(i, close - i + 1));
        i = close;
        return whole;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '?') {
            out.back().verdict = CharVerdict::wrong;
            out.back().keyed = label(++i);
        } else if (c == '-' || c == '+') {
            out.back().verdict = c == '-' ? CharVerdict::missed : CharVerdict::extra;
        } else {
            out.push_back({label(i), CharVerdict::right});
        }
    }
    return out;
}

std::vector<std::string> labels(std::string_view letters) {
    std::vector<std::string> out;
    for (const char c : letters) out.push_back(c == ' ' ? " " : labelOf(c));
    return out;
}

std::string labelText(std::string_view letters) {
    std::string out;
    for (const std::string& label : labels(letters)) out += label;
    return out;
}

// --- Marks ------------------------------------------------------------------------------

struct MatchCase {
    const char* name;
    std::vector<TimedMark> sent;
    std::vector<TimedMark> keyed;
    std::vector<MarkMatch> expected;
};

TEST(MatchMarks, PairsByOverlapThenByStartWithinADot) {
    const MatchCase cases[] = {
        {"a keyed mark over two sent ones goes to the larger overlap",
         {{0, 60}, {120, 300}},
         {{40, 200}},
         {{1, 0, -80, -20}}},
        {"two keyed marks over one sent mark: the larger overlap, not the first",
         {{0, 180}},
         {{0, 60}, {80, 170}},
         {{0, 1, 80, -90}}},
        {"overlapping none, starting within a dot", {{1000, 1060}}, {{960, 990}}, {{0, 0, -40, -30}}},
        {"a start exactly a dot away still counts", {{1000, 1060}}, {{1060, 1090}}, {{0, 0, 60, -30}}},
        {"a start beyond a dot either way does not", {{1000, 1060}}, {{930, 990}, {1061, 1090}}, {}},
        {"an overlap is paired before a nearer start", {{0, 60}}, {{-50, -5}, {10, 60}}, {{0, 1, 10, -10}}},
        {"of two starts within a dot, the nearer", {{0, 60}}, {{-50, -20}, {-15, -5}}, {{0, 1, -15, -50}}},
        {"each sent mark its own, in sent order",
         {{0, 60}, {120, 300}, {360, 420}},
         {{10, 80}, {150, 290}, {400, 430}},
         {{0, 0, 10, 10}, {1, 1, 30, -40}, {2, 2, 40, -30}}},
        {"nothing keyed", {{0, 60}}, {}, {}},
        {"nothing sent", {}, {{0, 60}}, {}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MarkMatch> matches = matchMarks(c.sent, c.keyed, dotMs);
        EXPECT_EQ(matches.size(), c.expected.size());
        if (matches.size() != c.expected.size()) continue;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            EXPECT_EQ(matches[i].sent, c.expected[i].sent);
            EXPECT_EQ(matches[i].keyed, c.expected[i].keyed);
            EXPECT_DOUBLE_EQ(matches[i].startOffsetMs, c.expected[i].startOffsetMs);
            EXPECT_DOUBLE_EQ(matches[i].lengthErrorMs, c.expected[i].lengthErrorMs);
        }
    }
}

// --- Characters -------------------------------------------------------------------------

TEST(AlignCharacters, LeastEditsWithSubstitutionThenMissPreferred) {
    struct Case {
        const char* name;
        const char* sent;
        const char* keyed;
        const char* expected;
    };
    const Case cases[] = {
        {"the same", "PARIS", "PARIS", "PARIS"},
        {"a doubled character: the second one is the extra", "PARIS", "PAARIS", "PAA+RIS"},
        {"one for two: wrong, then the other extra", "A", "XY", "A?XY+"},
        {"two for one: wrong, then missed", "AB", "C", "A?CB-"},
        {"a character left out", "PARIS", "PRIS", "PA-RIS"},
        {"nothing keyed", "AB", "", "A-B-"},
        {"nothing sent", "", "AB", "A+B+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alignCharacters(labels(c.sent), labels(c.keyed)), results(c.expected));
    }
}

// --- Whole texts ------------------------------------------------------------------------

// The text's own rate: its characters over its time, gaps after each included.
double textCpm(std::string_view text, int chars) {
    const Layout layout = layOut(text, textStartMs);
    return chars * 60000.0 / (layout.endMs - textStartMs);
}

TEST(ScoreText, KeyingInTimeMeasuresTheHand) {
    struct Case {
        const char* name;
        double shiftMs;
        double offsetRmsDots;
        double offsetMeanDots;  // its sign tells early from late
    };
    const Case cases[] = {
        {"on time", 0.0, 0.0, 0.0},
        {"half a dot late throughout", 30.0, 0.5, 0.5},
        {"a third of a dot early throughout", -20.0, 1.0 / 3.0, -1.0 / 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextScore score = scoreText(keying(sentText, c.shiftMs));
        EXPECT_EQ(score.chars, results("PARISKOCHI"));
        EXPECT_EQ(score.sentText, labelText("PARIS") + " " + labelText("KOCHI"));
        EXPECT_EQ(score.charsTotal, 10);
        EXPECT_EQ(score.charsRight, 10);
        EXPECT_NEAR(score.offsetRmsDots, c.offsetRmsDots, 1e-9);
        EXPECT_NEAR(score.offsetMeanDots, c.offsetMeanDots, 1e-9);
        EXPECT_NEAR(score.lengthRmsDots, 0.0, 1e-9);
        EXPECT_NEAR(score.dashDotRatio, 3.0, 1e-9);
        EXPECT_NEAR(score.charGapDots, 3.0, 1e-9);
        EXPECT_NEAR(score.wordGapDots, 7.0, 1e-9);
        EXPECT_NEAR(score.effectiveCpm, textCpm(sentText, 10), 1e-9);
        EXPECT_NEAR(score.effectiveWpm, textCpm(sentText, 10) / 5.0, 1e-9);
        EXPECT_TRUE(score.weakest.empty());
        EXPECT_EQ(sentVerdicts(score), std::vector<CharVerdict>(10, CharVerdict::right));
    }
}

TEST(ScoreText, CharacterFaultsAndTheWeakest) {
    struct Case {
        const char* name;
        const char* keyed;
        const char* expected;
        const char* weakest;
    };
    const Case cases[] = {
        {"N keyed for A", "PNRIS KOCHI", "PA?NRISKOCHI", "A"},
        {"A missed", "PRIS KOCHI", "PA-RISKOCHI", "A"},
        {"an E keyed between A and R", "PAERIS KOCHI", "PAE+RISKOCHI", ""},
        {"a code in neither set is wrong", "P[......]RIS KOCHI", "PA?[......]RISKOCHI", "A"},
        {"a lower share right first", "PARES KCHI", "PARI?ESKO-CHI", "OI"},
        {"on equal shares, the more faults first", "PRES KOCHE", "PA-RI?ESKOCHI?E", "IA"},
        {"then the first to appear", "PRIS KCHI", "PA-RISKO-CHI", "AO"},
        {"five at the most", "EEEEE EEEEE", "P?EA?ER?EI?ES?EK?EO?EC?EH?EI?E", "IPARS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextScore score = scoreText(keying(c.keyed));
        const std::vector<CharResult> expected = results(c.expected);
        EXPECT_EQ(score.chars, expected);
        EXPECT_EQ(score.charsTotal, 10);
        std::vector<CharVerdict> verdicts;
        int right = 0;
        for (const CharResult& r : expected) {
            if (r.verdict != CharVerdict::extra) verdicts.push_back(r.verdict);
            if (r.verdict == CharVerdict::right) ++right;
        }
        EXPECT_EQ(score.charsRight, right);
        EXPECT_EQ(sentVerdicts(score), verdicts);
        EXPECT_NEAR(score.effectiveCpm, textCpm(sentText, right), 1e-9);
        // The text's own speed does not depend on how it was keyed.
        EXPECT_NEAR(score.textCpm, textCpm(sentText, 10), 1e-9);
        EXPECT_EQ(score.weakest, labels(c.weakest));
    }
}

// SK is one character wherever it falls: keyed where nothing was sent, one extra; sent,
// one character right or wrong, and one of the weakest.
TEST(ScoreText, SKCountsAsOneCharacter) {
    struct Case {
        const char* name;
        const char* sent;
        const char* keyed;
        const char* expected;
        std::vector<std::string> weakest;
    };
    const Case cases[] = {
        {"keyed just after the text", "PARIS", "PARIS[...-.-]", "PARIS<SK>+", {}},
        {"keyed for a word", "PARIS KOCHI", "PARIS [...-.-]", "PARISK?<SK>O-C-H-I-", labels("KOCHI")},
        {"sent and keyed", "PARIS [...-.-]", "PARIS [...-.-]", "PARIS<SK>", {}},
        {"sent, an E keyed for it", "PARIS [...-.-]", "PARIS E", "PARIS<SK>?E", {"<SK>"}},
        {"sent, keyed as its letters", "PARIS [...-.-]", "PARIS SK", "PARIS<SK>?SK+", {"<SK>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScoringInput input = keying(c.keyed, 0.0, forever, c.sent);
        const TextScore score = scoreText(input);
        EXPECT_EQ(score.chars, results(c.expected));
        EXPECT_EQ(score.charsTotal, static_cast<int>(input.sentChars.size()));
        EXPECT_EQ(score.weakest, c.weakest);
    }
}

TEST(ScoreText, StoppedPartWayScoresOnlyTheCharactersCrossed) {
    const Layout sent = layOut(sentText, textStartMs);
    // The end of character c's last mark.
    auto endOf = [&](int c) {
        return sent.marks[sent.chars[c].firstMark + sent.chars[c].markCount - 1].endMs;
    };
    struct Case {
        const char* name;
        double untilMs;
        std::size_t marksSent;  // how many marks have started crossing the line
        const char* scored;     // the sent text scored, all keyed right
    };
    const std::size_t all = sent.marks.size();
    const Case cases[] = {
        {"within the gap after O", endOf(6) + dotMs, all, "PARIS KO"},
        {"at the end of O's last mark", endOf(6), all, "PARIS KO"},
        {"just before it", endOf(6) - 1.0, all, "PARIS K"},
        {"at the end of S, the group's gap to come", endOf(4), all, "PARIS"},
        {"before the first character ends", endOf(0) - 1.0, all, ""},
        {"everything, but C's marks only started crossing", forever,
         static_cast<std::size_t>(sent.chars[7].firstMark + 2), "PARIS KO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keyed in perfect time, so the first character after the scored ones starts
        // right at the cut-off: it answers a character not scored yet, not an extra.
        ScoringInput input = keying(sentText, 0.0, c.untilMs);
        input.sentMarks.resize(c.marksSent);
        const TextScore score = scoreText(input);

        std::string letters(c.scored);
        std::erase(letters, ' ');
        EXPECT_EQ(score.chars, results(letters));
        EXPECT_EQ(score.sentText, labelText(c.scored));
        EXPECT_EQ(score.charsTotal, static_cast<int>(letters.size()));
        EXPECT_EQ(score.charsRight, static_cast<int>(letters.size()));
        if (letters.empty()) {
            EXPECT_TRUE(std::isnan(score.offsetRmsDots));
            EXPECT_TRUE(std::isnan(score.effectiveCpm));
            continue;
        }
        // The scored characters' time runs until the next character starts.
        const double spanMs = sent.marks[sent.chars[letters.size()].firstMark].startMs - textStartMs;
        EXPECT_NEAR(score.offsetRmsDots, 0.0, 1e-9);
        EXPECT_NEAR(score.effectiveCpm, static_cast<double>(letters.size()) * 60000.0 / spanMs, 1e-9);
    }
}

TEST(ScoreText, FiguresWithNothingToMeasureAreNaN) {
    // Only E and T keyed, in one group: no dash against a dot, no gap between groups.
    ScoringInput input = keying("ET", 0.0, forever, "ET");
    TextScore score = scoreText(input);
    EXPECT_EQ(score.charsRight, 2);
    EXPECT_NEAR(score.dashDotRatio, 3.0, 1e-9);
    EXPECT_NEAR(score.charGapDots, 3.0, 1e-9);
    EXPECT_TRUE(std::isnan(score.wordGapDots));

    // Nothing keyed: every character missed, no mark to measure.
    input.keyedMarks.clear();
    input.decoded.clear();
    score = scoreText(input);
    EXPECT_EQ(score.chars, results("E-T-"));
    EXPECT_EQ(score.charsRight, 0);
    EXPECT_EQ(score.effectiveCpm, 0.0);
    EXPECT_TRUE(std::isnan(score.offsetRmsDots));
    EXPECT_TRUE(std::isnan(score.lengthRmsDots));
    EXPECT_TRUE(std::isnan(score.dashDotRatio));
    EXPECT_TRUE(std::isnan(score.charGapDots));
    EXPECT_EQ(score.weakest, labels("ET"));
}

TEST(ScoreText, NoUsableDotScoresNothing) {
    for (const double dot : {0.0, -60.0, std::nan(""), forever}) {
        SCOPED_TRACE(dot);
        ScoringInput input = keying(sentText);
        input.dotMs = dot;
        const TextScore score = scoreText(input);
        EXPECT_EQ(score.charsTotal, 0);
        EXPECT_TRUE(score.chars.empty());
        EXPECT_TRUE(score.sentText.empty());
        EXPECT_TRUE(std::isnan(score.effectiveCpm));
    }
}

}  // namespace
