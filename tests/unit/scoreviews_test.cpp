// The result card and the progress page as drawn: each figure written as it should read,
// everything inside the card, the page's messages when there is nothing to plot, the plot's
// points where their values put them and drawn there, and the characters' rows in order
// down to the page's foot.
#include "app/ScoreViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/DecoderView.h"
#include "platform/headless/headless.h"

namespace {

using headless::DrawOp;
using headless::Op;

// The practice area the views are expected to stay within, 600 by 600 pixels; the card and page
// tests compare drawn extents against these two numbers.
constexpr int areaWidth = 600;
constexpr int areaHeight = 600;
// White. The card test finds the card as the first opaque filled box in this colour.
constexpr kit::Colour paper = 0xFFFFFF;
// Over sending's plot: it counts random send's tries and echo's runs.
constexpr const char* sendingPlotCaption = "送信 (乱数送信と反復)";

// A text as drawn, with the room it takes in its font.
struct Drawn {
    // The left and top are the logged text position. The right and bottom are derived in texts()
    // from the measured width and the font's size, so they are estimates of the ink's box.
    int x, y, right, bottom;
    std::string text;
};

// This treats the boxes as half-open, so texts that only touch do not overlap. For example,
// a.right 100 and b.x 100 fails a.x < b.right for b, so it counts as clear.
bool overlap(const Drawn& a, const Drawn& b) {
    return a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom;
}

// Each test gets a freshly reset headless platform and the two fonts the score views draw with.
// Its helpers read the headless draw log back as positioned texts, reader's lines or colours.
class ViewTest : public ::testing::Test {
protected:
    // Reset runs first, so no draw ops or fonts from an earlier test remain.
    void SetUp() override {
        headless::reset();
        // As the App makes them.
        auto smoothFont = [](int size) {
            // An empty family name, regular weight and anti-aliased edges, made at whichever size
            // is asked for.
            return FontId{kit::createFont("", size, kit::FontWeight::regular, kit::FontEdges::antiAliased)};
        };
        font = smoothFont(scoreFontSize);
        small = smoothFont(scoreSmallFontSize);
        // A failed assertion in SetUp ends the test before any drawing is tried with an invalid
        // font.
        ASSERT_TRUE(font.valid() && small.valid());
        // Clearing here leaves only the ops made by the test's own draw call in the log.
        headless::clearDrawLog();
    }

    const std::vector<DrawOp>& log() const { return headless::drawLog(); }

    // Each text op becomes a Drawn box. The height is the font size. The width is measureTextWidth
    // scaled from scoreFontSize to that size and rounded up, so the code treats the measured width
    // as one taken at scoreFontSize.
    std::vector<Drawn> texts() const {
        std::vector<Drawn> found;
        for (const DrawOp& op : log()) {
            if (op.op != Op::text) continue;
            // Any handle other than the small font's counts as the regular font.
            const int size = op.handle == small.handle ? scoreSmallFontSize : scoreFontSize;
            // Adding scoreFontSize - 1 before dividing rounds the scaled width up. A box is then
            // never narrower than the text, and the bounds and overlap checks err on the strict
            // side.
            const int width = (kit::measureTextWidth(op.text) * size + scoreFontSize - 1) / scoreFontSize;
            found.push_back({op.x1, op.y1, op.x1 + width, op.y1 + size, op.text});
        }
        return found;
    }
    // This is an exact, whole-text match. A text that only contains the wanted string is not
    // found.
    std::vector<Drawn> textsNamed(const std::string& text) const {
        std::vector<Drawn> found;
        for (const Drawn& t : texts())
            if (t.text == text) found.push_back(t);
        return found;
    }

    // The texts as a reader takes them in: those within a few pixels of one height make a
    // line, read left to right, joined by single spaces.
    std::vector<std::string> lines() const {
        std::vector<Drawn> all = texts();
        // The sort is stable, so texts at one height keep their draw order until the x sort below.
        std::stable_sort(all.begin(), all.end(), [](const Drawn& a, const Drawn& b) { return a.y < b.y; });
        std::vector<std::vector<Drawn>> rows;
        for (const Drawn& t : all) {
            // A new line starts when a text lies more than 8 pixels below the first text of the
            // current line. It is measured from the first, so a line cannot drift downward. For
            // example, tops at 100, 106 and 109 give two lines, because 109 - 100 = 9.
            if (rows.empty() || t.y - rows.back().front().y > 8) rows.emplace_back();
            rows.back().push_back(t);
        }
        std::vector<std::string> result;
        for (auto& row : rows) {
            std::stable_sort(row.begin(), row.end(),
                             [](const Drawn& a, const Drawn& b) { return a.x < b.x; });
            std::string line;
            for (const Drawn& t : row) {
                // Empty texts add nothing and no extra space. A line made only of empty texts
                // still yields an empty string.
                if (t.text.empty()) continue;
                if (!line.empty()) line += ' ';
                line += t.text;
            }
            result.push_back(line);
        }
        return result;
    }

    // This matches an op of any kind in the given colour.
    bool drewColour(kit::Colour colour) const {
        return std::any_of(log().begin(), log().end(), [&](const DrawOp& op) { return op.colour == colour; });
    }

    // These are created in SetUp. texts() tells the sizes apart by comparing against small's
    // handle.
    FontId font, small;
};

// Each line is followed by a newline. This is only for failure messages.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// ---- the result card ----------------------------------------------------------------

TextScore typicalScore() {
    // There are fifteen characters with three not right (indexes 3 and 13 wrong, 7 missed), so
    // charsRight 12 agrees with the verdicts. The figures are chosen to show rounding on the card.
    // The expected lines below read 0.305 as 0.30, 2.93 as 2.9, 3.24 as 3.2, 48.3 as 48 and 9.66
    // as 9.7.
    TextScore s;
    s.sentText = "ＡＢＣＤＥ ＦＧＨＩＪ ＫＬＭＮＯ";
    for (const char* ch :
         {"Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ", "Ｇ", "Ｈ", "Ｉ", "Ｊ", "Ｋ", "Ｌ", "Ｍ", "Ｎ", "Ｏ"})
        s.chars.push_back({ch, CharVerdict::right});
    s.chars[3].verdict = CharVerdict::wrong;
    s.chars[7].verdict = CharVerdict::missed;
    s.chars[13].verdict = CharVerdict::wrong;
    s.charsTotal = 15;
    s.charsRight = 12;
    s.offsetRmsDots = 0.42;
    s.lengthRmsDots = 0.305;
    s.dashDotRatio = 2.93;
    s.charGapDots = 3.24;
    s.wordGapDots = 6.8;
    s.effectiveCpm = 48.3;
    s.effectiveWpm = 9.66;
    s.weakest = {"Ｄ", "Ｈ", "Ｎ"};
    return s;
}

TextScore nothingMeasured() {
    TextScore s;  // every figure NaN, no characters
    return s;
}

// Every verdict is right and the weak list is empty, so the card must say none. A ratio of exactly
// 3.0 must keep its decimal ("3.0"), and a NaN word gap must show a dash.
TextScore allRight() {
    TextScore s = typicalScore();
    for (CharResult& r : s.chars) r.verdict = CharVerdict::right;
    s.charsRight = s.charsTotal;
    s.dashDotRatio = 3.0;
    s.wordGapDots = NAN;
    s.effectiveCpm = 120.0;
    s.effectiveWpm = 24.0;
    s.weakest.clear();
    return s;
}

// A hundred and twenty kana in groups of five, every fourth keyed wrong, and a full list of
// weak characters.
TextScore longText() {
    // The remainder (g + i) % 4 equals the character index (5g + i) % 4, so indexes 0, 4, 8 and so
    // on are wrong. That gives 30 wrong, keyed as ル, and 90 right, which matches charsRight.
    TextScore s = typicalScore();
    s.sentText.clear();
    s.chars.clear();
    for (int g = 0; g < 24; ++g) {
        for (int i = 0; i < 5; ++i) {
            if ((g + i) % 4)
                s.chars.push_back({"ヌ", CharVerdict::right});
            else
                s.chars.push_back({"ヌ", CharVerdict::wrong, "ル"});
            s.sentText += "ヌ";
        }
        // Groups are separated by single spaces, with none after the 24th.
        if (g < 23) s.sentText += ' ';
    }
    // The extra character is appended after all 120 and is not counted in charsTotal. It is the
    // last thing on the card's last text line, which the scrolling test looks for.
    s.chars.push_back({"Ｅ", CharVerdict::extra});
    s.charsTotal = 120;
    s.charsRight = 90;
    s.effectiveCpm = 123.4;
    s.effectiveWpm = 24.68;
    s.weakest = {"ヌ", "ル", "ヲ", "ワ", "カ"};
    return s;
}

// The name becomes the generated test's name, so it must be a valid identifier. setCpm is the set
// speed passed to drawResultCard. A value of 0 leaves the heading as just the title.
struct CardCase {
    const char* name;
    TextScore score;
    int setCpm;
    std::vector<std::string> shown;  // lines the card must show
};

class ResultCardTest : public ViewTest, public ::testing::WithParamInterface<CardCase> {};

// Each expected line must equal a whole line as lines() groups them, not just be contained in one.
TEST_P(ResultCardTest, ShowsEachFigureAsItShouldRead) {
    const CardCase& c = GetParam();
    drawResultCard(c.score, c.setCpm, font, small);
    const std::vector<std::string> drawn = lines();
    for (const std::string& line : c.shown)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), line), drawn.end())
            << "missing: " << line << "\ndrawn:\n"
            << joined(drawn);
    // The close hint must be the lowest line of all.
    EXPECT_EQ(drawn.back(), "電鍵以外のキーかクリックで閉じる") << "the hint last, at the foot";
}

INSTANTIATE_TEST_SUITE_P(
    Scores, ResultCardTest,
    ::testing::Values(
        CardCase{"typical",
                 typicalScore(),
                 60,
                 {"結果 設定 60 字/分", "正解 12 / 15 字 (80%)", "開始のずれ 0.42 短点",
                  "長さのずれ 0.30 短点", "長短比 2.9 (理想 3)", "字間 3.2 短点 (理想 3)",
                  "語間 6.8 短点 (理想 7)", "実効速度 48 字/分 9.7 WPM", "苦手な文字 Ｄ Ｈ Ｎ"}},
        CardCase{"nothingMeasured",
                 nothingMeasured(),
                 0,
                 {"結果", "正解 0 / 0 字 (—)", "開始のずれ —", "長さのずれ —", "長短比 — (理想 3)",
                  "字間 — (理想 3)", "語間 — (理想 7)", "実効速度 —", "苦手な文字 なし"}},
        CardCase{
            "lateWithTheTextsSpeed",
            [] {
                // A positive mean offset must add the word for late. A set textCpm must add a line
                // with the text's own speed and the set speed, with 46.2 rounded to 46.
                TextScore s = typicalScore();
                s.offsetMeanDots = 0.3;
                s.textCpm = 46.2;
                return s;
            }(),
            60,
            {"開始のずれ 0.42 短点 遅め", "実効速度 48 字/分 9.7 WPM", "文自体の速度 46 字/分 (設定 60 で)"}},
        CardCase{"early",
                 [] {
                     TextScore s = typicalScore();
                     // A negative mean offset of the same size must add the word for early
                     // instead.
                     s.offsetMeanDots = -0.3;
                     return s;
                 }(),
                 60,
                 {"開始のずれ 0.42 短点 早め"}},
        CardCase{"onTimeSaysNeither",
                 [] {
                     TextScore s = typicalScore();
                     // A mean of 0.05 gets neither word. The tests show only that ±0.3 gets a word
                     // and 0.05 does not.
                     s.offsetMeanDots = 0.05;
                     return s;
                 }(),
                 60,
                 {"開始のずれ 0.42 短点"}},
        CardCase{"allRight",
                 allRight(),
                 120,
                 {"結果 設定 120 字/分", "正解 15 / 15 字 (100%)", "長短比 3.0 (理想 3)", "語間 — (理想 7)",
                  "実効速度 120 字/分 24.0 WPM", "苦手な文字 なし"}}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return info.param.name; });

// The card's paper: the first opaque white box; everything after it belongs on it.
class CardBoundsTest : public ViewTest, public ::testing::WithParamInterface<TextScore> {};

// Ops before the card box are taken as its shadow and only need to stay inside the area. Every op
// after it must lie within the card.
TEST_P(CardBoundsTest, NothingIsDrawnOutsideTheCard) {
    drawResultCard(GetParam(), 60, font, small);
    const auto card = std::find_if(log().begin(), log().end(), [](const DrawOp& op) {
        // The box must be filled, in paper colour and with no blending, so a translucent or
        // unfilled box is not taken for the card.
        return op.op == Op::box && op.filled && op.colour == paper && op.blend == kit::Blend::none;
    });
    ASSERT_NE(card, log().end());
    const int left = card->x1, top = card->y1, right = card->x2, bottom = card->y2;
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(right, areaWidth);
    EXPECT_LE(bottom, areaHeight);
    // The check uses integer centres. For example, left 50 and right 550 give 300, which equals
    // 600 / 2.
    EXPECT_EQ((left + right) / 2, areaWidth / 2) << "centred over the practice area";
    // readoutBottom comes from the decoder view. The card's top must lie strictly below it.
    EXPECT_GT(top, readoutBottom) << "the decoder's readout stays in sight above it";
    // The shadow, before it, stays within the practice area too.
    for (auto op = log().begin(); op != card; ++op) {
        EXPECT_GE(op->x1, 0);
        EXPECT_LE(op->x2, areaWidth);
        EXPECT_LE(op->y2, areaHeight);
    }
    const auto inside = [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
    for (auto op = card + 1; op != log().end(); ++op) {
        // A text op's logged corners do not give its extent. Texts are checked below with their
        // measured boxes instead.
        if (op->op == Op::text) continue;
        EXPECT_TRUE(inside(op->x1, op->y1) && inside(op->x2, op->y2))
            << "op " << static_cast<int>(op->op) << " at " << op->x1 << "," << op->y1 << " - " << op->x2
            << "," << op->y2;
    }
    // These inequalities are strict, so a text may not even touch the card's edge.
    for (const Drawn& t : texts())
        EXPECT_TRUE(t.x > left && t.right < right && t.y > top && t.bottom < bottom)
            << t.text << " at " << t.x << "," << t.y << " - " << t.right << "," << t.bottom;
}

INSTANTIATE_TEST_SUITE_P(Scores, CardBoundsTest,
                         ::testing::Values(typicalScore(), nothingMeasured(), allRight(), longText()));

// A text longer than the card's room shows a window of its lines, the wheel moving it: each
// character is on some window, and the heading says which lines are shown.
TEST_F(ViewTest, ASentTextTooLongForTheCardScrollsThroughEveryCharacter) {
    const TextScore score = longText();
    // For longText at 60 this must be above zero, meaning the text needs scrolling.
    const int limit = resultCardScrollLimit(score, 60, font);
    ASSERT_GT(limit, 0);
    std::size_t seen = 0;  // each window's first line, and the whole of the last
    // The loop runs one step past the limit to show that a larger scroll is clamped. Step limit +
    // 1 must draw what the limit draws.
    for (int scrolled = 0; scrolled <= limit + 1; ++scrolled) {
        SCOPED_TRACE(scrolled);
        headless::clearDrawLog();
        // The empty braces give the default title. The last argument is the scroll offset.
        drawResultCard(score, 60, font, small, {}, scrolled);
        // The sent text's characters: those below its heading (the weakest row has one too).
        const std::vector<Drawn> heading = textsNamed("送った文");
        ASSERT_EQ(heading.size(), 1u);
        std::vector<Drawn> shown;
        for (const Drawn& t : textsNamed("ヌ"))
            if (t.y > heading[0].y) shown.push_back(t);
        ASSERT_FALSE(shown.empty());
        // The extra Ｅ appears only once the window reaches the last line, at the limit and past
        // it.
        EXPECT_EQ(textsNamed("Ｅ").size(), scrolled >= limit ? 1u : 0u)
            << "the last character, on the last line";
        const int shownFirst = std::min(scrolled, limit) + 1;
        const std::vector<std::string> drawn = lines();
        // The heading must start with the sent-text title, the first line number and an en dash.
        // rfind at position 0 tests that the line starts with it.
        const std::string where = "送った文 " + std::to_string(shownFirst) + "–";
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const std::string& l) {
            return l.rfind(where, 0) == 0;
        })) << joined(drawn);
        // Each window before the last adds the ヌ that share its top row, and the last window adds
        // all its ヌ. The total can be exactly 120 only if each step moves by one line and no line
        // is skipped or counted twice. Step limit + 1 adds nothing.
        if (scrolled < limit)
            seen +=
                std::count_if(shown.begin(), shown.end(), [&](const Drawn& t) { return t.y == shown[0].y; });
        else if (scrolled == limit)
            seen += shown.size();
    }
    EXPECT_EQ(seen, 120u);
}

// Under a wrong character, what was keyed for it, in the small font.
TEST_F(ViewTest, AWrongCharacterShowsWhatWasKeyedUnderIt) {
    TextScore score;
    score.sentText = "ＡＢ";
    // The wrong character carries what was keyed for it as a third field.
    score.chars = {{"Ａ", CharVerdict::right}, {"Ｂ", CharVerdict::wrong, "Ｙ"}};
    score.charsTotal = 2;
    score.charsRight = 1;
    drawResultCard(score, 60, font, small);
    const std::vector<Drawn> sent = textsNamed("Ｂ"), keyed = textsNamed("Ｙ");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(keyed.size(), 1u);
    // The keyed character must start at or below the bottom of the sent one. The next two checks
    // make their horizontal spans overlap.
    EXPECT_GE(keyed[0].y, sent[0].bottom) << "below it";
    EXPECT_LT(keyed[0].x, sent[0].right);
    EXPECT_GT(keyed[0].right, sent[0].x);
    const auto op = std::find_if(log().begin(), log().end(),
                                 [](const DrawOp& d) { return d.op == Op::text && d.text == "Ｙ"; });
    // The keyed text must be drawn with the small font's handle.
    EXPECT_EQ(op->handle, small.handle);
}

// A drill's own title may be long (echo's counts its items): the set speed beside it then
// takes a line of its own, and nothing on the card runs into anything else.
TEST_F(ViewTest, ALongTitleLeavesTheSetSpeedClear) {
    // The titles are the default one, a long Japanese one and a long English one. Each is drawn on
    // a cleared log, and every pair of texts must be clear of each other.
    for (const char* title : {"", "反復: 12 / 20 問が一回目で正解", "Echo: 12 of 20 right the first time"}) {
        SCOPED_TRACE(title);
        headless::clearDrawLog();
        drawResultCard(typicalScore(), 60, font, small, title);
        const std::vector<Drawn> all = texts();
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(overlap(all[i], all[j])) << all[i].text << " and " << all[j].text;
        // The set speed must be drawn as one text of exactly this string, whatever the title.
        EXPECT_EQ(textsNamed("設定 60 字/分").size(), 1u);
    }
}

// Mistakes are told by a line as well as by colour: wrong and missed underlined, an extra
// character struck through, a right one without.
TEST_F(ViewTest, JudgedCharactersKeepTheirGroupsAndCarryTheirMarks) {
    TextScore score;
    // There are two groups. Ｘ is an extra keyed inside the first group, and charsTotal 4 leaves it
    // out.
    score.sentText = "ＡＢ ＣＤ";
    score.chars = {{"Ａ", CharVerdict::right},
                   {"Ｂ", CharVerdict::wrong},
                   {"Ｘ", CharVerdict::extra},
                   {"Ｃ", CharVerdict::missed},
                   {"Ｄ", CharVerdict::right}};
    score.charsTotal = 4;
    score.charsRight = 2;
    drawResultCard(score, 60, font, small);

    std::vector<Drawn> judged;
    for (const char* ch : {"Ａ", "Ｂ", "Ｘ", "Ｃ", "Ｄ"}) {
        const std::vector<Drawn> found = textsNamed(ch);
        ASSERT_EQ(found.size(), 1u) << ch;
        judged.push_back(found[0]);
    }
    // All five must share one top and run left to right without overlapping.
    for (std::size_t i = 1; i < judged.size(); ++i) {
        EXPECT_EQ(judged[i].y, judged[0].y) << "one line";
        EXPECT_GE(judged[i].x, judged[i - 1].right) << "in order";
    }
    // Ｘ must start exactly where Ｂ ends, with no gap inside the group.
    EXPECT_EQ(judged[1].right, judged[2].x) << "an extra keyed after Ｂ stands in Ｂ's group";
    // A strict gap is required before Ｃ, for the space between the groups.
    EXPECT_GT(judged[3].x, judged[2].right) << "a space before the second group";

    // Horizontal lines under or through each character.
    const auto linesAcross = [&](const Drawn& t, bool under) {
        int count = 0;
        for (const DrawOp& op : log()) {
            if (op.op != Op::line || op.y1 != op.y2 || op.x1 < t.x || op.x2 > t.right) continue;
            const bool below = op.y1 >= t.bottom;
            const bool through = op.y1 > t.y && op.y1 < t.bottom;
            if (under ? below && op.y1 < t.bottom + 4 : through) ++count;
        }
        return count;
    };
    EXPECT_EQ(linesAcross(judged[0], true) + linesAcross(judged[0], false), 0) << "right: plain";
    EXPECT_EQ(linesAcross(judged[1], true), 1) << "wrong: underlined";
    EXPECT_EQ(linesAcross(judged[2], false), 1) << "extra: struck through";
    EXPECT_EQ(linesAcross(judged[3], true), 1) << "missed: underlined";
    EXPECT_EQ(linesAcross(judged[4], true) + linesAcross(judged[4], false), 0) << "right: plain";
}

// ---- the progress page ----------------------------------------------------------------

ProgressPoint session(const char* startedAt, double percent, double cpm) { return {startedAt, percent, cpm}; }

// The page covers the practice area with paper whatever it shows, and always says how to close.
void expectPaperAndHint(const std::vector<DrawOp>& log, const std::vector<std::string>& lines) {
    // The first op must be an opaque filled box from the corner covering at least the whole area.
    // Its colour is not checked.
    ASSERT_FALSE(log.empty());
    const DrawOp& first = log.front();
    EXPECT_TRUE(first.op == Op::box && first.filled && first.blend == kit::Blend::none);
    EXPECT_EQ(first.x1, 0);
    EXPECT_EQ(first.y1, 0);
    EXPECT_GE(first.x2, areaWidth);
    EXPECT_GE(first.y2, areaHeight);
    // rfind at 0 means the first line starts with the title.
    EXPECT_EQ(lines.front().rfind("上達の記録", 0), 0u) << "the title first";
    EXPECT_EQ(lines.back(), "F3 または Escで閉じる");
}

struct MessageCase {
    const char* name;
    ProgressData data;
    std::string message;
};

class ProgressMessageTest : public ViewTest, public ::testing::WithParamInterface<MessageCase> {};

// Every line between the title (first) and the hint (last) is joined with no separator. A message
// wrapped over several lines therefore still equals the unbroken string.
TEST_P(ProgressMessageTest, SaysWhyThereIsNoPlot) {
    const MessageCase& c = GetParam();
    drawProgressPage(c.data, font, small);
    const std::vector<std::string> drawn = lines();
    expectPaperAndHint(log(), drawn);
    // At least three lines are needed: title, message and hint.
    ASSERT_GE(drawn.size(), 3u);
    std::string message;
    for (std::size_t i = 1; i + 1 < drawn.size(); ++i) message += drawn[i];
    EXPECT_EQ(message, c.message);
    // Each message text must fit across the area.
    for (const Drawn& t : texts()) EXPECT_TRUE(t.x >= 0 && t.right <= areaWidth) << t.text;
    // Neither series colour may appear in any op.
    EXPECT_FALSE(drewColour(percentColour) || drewColour(speedColour)) << "no plot";
}

ProgressData historyOff() {
    ProgressData d;
    // History off must give its own message even though a session is present.
    d.historyOn = false;
    d.sessions = {session("2026-12-13T20:01:02+09:00", 80, 60)};  // whatever came, the file is not usable
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgressMessageTest,
    ::testing::Values(
        MessageCase{"noSessions", ProgressData{},
                    "まだ記録がありません。乱数送信・反復・受信で練習すると、ここに上達が表示されます。"},
        MessageCase{"historyOff", historyOff(), "履歴が使えないため表示できません"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

std::vector<ProgressPoint> manySessions(int count) {
    std::vector<ProgressPoint> sessions;
    for (int i = 0; i < count; ++i)
        sessions.push_back(session("2026-12-13T20:01:02+09:00", (i * 37) % 101, i % 5 == 2 ? NAN : 40 + i));
    return sessions;
}

TEST(ProgressPlotTest, PointsLieInThePlotLeftToRightWithTheShareOnTheLeftAxisEnds) {
    std::vector<ProgressPoint> sessions = manySessions(50);
    // Forcing shares of 0, 100 and 50 pins the scale. 0 must sit on the bottom edge, 100 on the
    // top edge and 50 at the integer midpoint.
    sessions[0].percentRight = 0.0;
    sessions[1].percentRight = 100.0;
    sessions[2].percentRight = 50.0;
    const ProgressPlot plot = layOutProgressPlot(sessions);
    ASSERT_EQ(plot.percent.size(), 50u);
    EXPECT_EQ(plot.percent[0].y, plot.bottom);
    EXPECT_EQ(plot.percent[1].y, plot.top);
    EXPECT_EQ(plot.percent[2].y, (plot.top + plot.bottom) / 2);
    for (const auto* series : {&plot.percent, &plot.speed}) {
        for (std::size_t i = 0; i < series->size(); ++i) {
            const PlotPoint p = (*series)[i];
            // Points must lie strictly between the left and right edges and within the top and
            // bottom, inclusive.
            EXPECT_TRUE(p.x > plot.left && p.x < plot.right && p.y >= plot.top && p.y <= plot.bottom)
                << p.x << "," << p.y;
            if (i > 0) {
                // Within each series x must strictly increase. The speed series skips sessions
                // without a speed, so this holds across its gaps as well.
                EXPECT_GT(p.x, (*series)[i - 1].x);
            }
        }
    }
    EXPECT_GE(plot.left, 0);
    EXPECT_LE(plot.right, areaWidth);
}

TEST(ProgressPlotTest, SessionsWithoutASpeedAreLeftOutOfItsLineOnly) {
    const std::vector<ProgressPoint> sessions = {
        session("2026-12-13T20:01:02+09:00", 50, 60), session("2026-12-13T20:02:02+09:00", 60, NAN),
        session("2026-12-13T20:03:02+09:00", 70, 0.0), session("2026-12-13T20:04:02+09:00", 80, 80)};
    const ProgressPlot plot = layOutProgressPlot(sessions);
    ASSERT_EQ(plot.percent.size(), 4u);
    ASSERT_EQ(plot.speed.size(), 2u);
    // A speed point shares its session's x, which is why they are 0 and 3 here.
    EXPECT_EQ(plot.speed[0].x, plot.percent[0].x);
    EXPECT_EQ(plot.speed[1].x, plot.percent[3].x);
    // 60 lies below 80, so its y is larger.
    EXPECT_GT(plot.speed[0].y, plot.speed[1].y) << "faster is higher";
}

TEST(ProgressPlotTest, ALoneSessionStandsInTheMiddle) {
    const ProgressPlot plot = layOutProgressPlot({session("2026-12-13T20:01:02+09:00", 75, 60)});
    ASSERT_EQ(plot.percent.size(), 1u);
    // A single point is centred across the plot, within a pixel for rounding.
    EXPECT_NEAR(plot.percent[0].x, (plot.left + plot.right) / 2, 1);
    // 75% is three quarters of the height up from the bottom, in integer arithmetic. For example,
    // top 100 and bottom 300 give 300 - 150 = 150.
    EXPECT_EQ(plot.percent[0].y, plot.bottom - (plot.bottom - plot.top) * 3 / 4);
}

struct AxisCase {
    double fastest;  // NaN: no session has a speed
    int top;
};

class SpeedAxisTest : public ::testing::TestWithParam<AxisCase> {};

// Four round steps that reach past the fastest session, the fastest lying on the plot.
TEST_P(SpeedAxisTest, TopsTheFastestSessionWithARoundNumber) {
    // The two sessions run at half and at full of the fastest. With NaN both halves are NaN, so no
    // session has a speed and the axis must still top at 100.
    const AxisCase c = GetParam();
    const ProgressPlot plot = layOutProgressPlot({session("2026-12-13T20:01:02+09:00", 50, c.fastest / 2),
                                                  session("2026-12-13T20:02:02+09:00", 50, c.fastest)});
    EXPECT_EQ(plot.speedMax, c.top);
    if (std::isfinite(c.fastest)) {
        ASSERT_EQ(plot.speed.size(), 2u);
        // The fastest must lie strictly below the top edge, so the axis reaches past it.
        EXPECT_GT(plot.speed[1].y, plot.top);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedAxisTest,
                         ::testing::Values(AxisCase{NAN, 100}, AxisCase{12.0, 20}, AxisCase{62.0, 80},
                                           AxisCase{78.0, 100}, AxisCase{150.0, 160}, AxisCase{230.0, 300},
                                           AxisCase{900.0, 1000}));

// The markers: squares for the share, diamonds for the speed, at the laid-out points.
TEST_F(ViewTest, MarkersAreDrawnWhereThePlotPutsThem) {
    ProgressData data;
    // Twelve sessions, with speeds for ten of them.
    data.sessions = manySessions(12);
    drawProgressPage(data, font, small);
    const ProgressPlot plot = layOutProgressPlot(data.sessions);

    std::vector<PlotPoint> squares;
    for (const DrawOp& op : log()) {
        // A share marker is a filled square in the share colour. Its centre is taken with the far
        // corner as exclusive. For example, x1 96 and x2 101 give (96 + 101 - 1) / 2 = 98.
        if (op.op == Op::box && op.filled && op.colour == percentColour && op.x2 - op.x1 == op.y2 - op.y1)
            squares.push_back({(op.x1 + op.x2 - 1) / 2, (op.y1 + op.y2 - 1) / 2});
    }
    // The legend's sample square sits above the plot; the rest are the sessions'.
    std::erase_if(squares, [&](const PlotPoint& p) { return p.y < plot.top; });
    // The squares must be drawn in session order and at exactly the laid-out centres.
    EXPECT_EQ(squares, plot.percent);

    // A diamond's widest row runs through its centre, wider than the series' line is thick.
    ASSERT_EQ(plot.speed.size(), 10u);
    for (const PlotPoint& p : plot.speed) {
        const bool drawn = std::any_of(log().begin(), log().end(), [&](const DrawOp& op) {
            // This looks for a speed-coloured horizontal line on the point's row, centred on its x
            // (x1 + x2 = 2x) and at least 6 pixels long.
            return op.op == Op::line && op.colour == speedColour && op.y1 == p.y && op.y2 == p.y &&
                   op.x1 + op.x2 == 2 * p.x && op.x2 - op.x1 >= 6;
        });
        EXPECT_TRUE(drawn) << p.x << "," << p.y;
    }
}

TEST_F(ViewTest, DatesAreWrittenUnderTheFirstSessionOfEachDay) {
    ProgressData data;
    // The first three sessions share a day. "not a time" cannot be read as a date. The last
    // session falls on a later day.
    data.sessions = {session("2026-12-13T20:01:02+09:00", 50, 60),
                     session("2026-12-13T20:30:00+09:00", 55, 61),
                     session("2026-12-13T21:00:00+09:00", 60, 62), session("not a time", 60, 62),
                     session("2027-01-05T07:00:00+09:00", 65, 63)};
    drawProgressPage(data, font, small);
    const ProgressPlot plot = layOutProgressPlot(data.sessions);
    // Dates are written as month/day without leading zeros. Each label must be drawn exactly once.
    const std::vector<Drawn> first = textsNamed("12/13"), later = textsNamed("1/5");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(later.size(), 1u);
    // The first day's label is centred on its first session, index 0, and the later day's on index
    // 4.
    EXPECT_NEAR((first[0].x + first[0].right) / 2, plot.percent[0].x, 1);
    EXPECT_NEAR((later[0].x + later[0].right) / 2, plot.percent[4].x, 1);
    // Labels sit below the plot's bottom edge.
    EXPECT_GT(first[0].y, plot.bottom);
}

// Labels c00, c01 ... so the order they come out in can be read back.
std::vector<CharAccuracy> numberedChars(int count) {
    std::vector<CharAccuracy> chars;
    // The two-digit label comes from the last two digits of 100 + i. For example, i = 7 gives
    // "107", then "07", then "c07". right = i over total = count, so the shares rise with the
    // index and the given order is weakest first. This stays two digits only up to 100 labels.
    for (int i = 0; i < count; ++i) chars.push_back({"c" + std::to_string(100 + i).substr(1), i, count});
    return chars;
}

TEST_F(ViewTest, CharactersComeWeakestFirstAndStopAboveTheHint) {
    ProgressData data;
    data.sessions = manySessions(3);
    // A hundred rows are more than the page has room for.
    data.chars = numberedChars(100);
    drawProgressPage(data, font, small);

    std::vector<Drawn> labels;
    for (const Drawn& t : texts())
        if (t.text.size() == 3 && t.text[0] == 'c') labels.push_back(t);
    // Some rows but not all must be drawn. The page stops rather than running past the hint.
    ASSERT_GT(labels.size(), 10u);
    ASSERT_LT(labels.size(), 100u);
    const std::vector<Drawn> hint = textsNamed("F3 または Escで閉じる");
    ASSERT_EQ(hint.size(), 1u);
    const std::vector<Drawn> heading = textsNamed("文字ごとの正解率 (30日)");
    ASSERT_EQ(heading.size(), 1u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].text, data.chars[i].ch) << "in the given order";
        EXPECT_GE(labels[i].y, heading[0].bottom);
        EXPECT_LE(labels[i].bottom, hint[0].y) << labels[i].text;
        EXPECT_LE(labels[i].right, areaWidth);
        // Down a column, then on at the top of the next one to the right.
        if (i > 0 && labels[i].y <= labels[i - 1].y) {
            EXPECT_GT(labels[i].x, labels[i - 1].right);
        } else if (i > 0) {
            EXPECT_EQ(labels[i].x, labels[i - 1].x);
        }
    }
    for (const Drawn& t : texts()) EXPECT_LE(t.right, areaWidth) << t.text;
}

TEST_F(ViewTest, ACharacterRowReadsItsShareAndCounts) {
    ProgressData data;
    data.sessions = manySessions(3);
    // Each row is read as one line: label, rounded share, then right/total. 8 of 13 is 61.5%,
    // which must show as 62%.
    data.chars = {{"Ａ", 8, 13}, {"Ｂ", 0, 4}, {"Ｃ", 7, 7}};
    drawProgressPage(data, font, small);
    const std::vector<std::string> drawn = lines();
    for (const char* row : {"Ａ 62% (8/13)", "Ｂ 0% (0/4)", "Ｃ 100% (7/7)"})
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), row), drawn.end()) << row << "\n" << joined(drawn);
    expectPaperAndHint(log(), drawn);
}

// Labels k00, k01 ... for copying's characters, told apart from sending's.
std::vector<CharAccuracy> numberedCopied(int count) {
    // The prefix is swapped so copying's rows can be told from sending's. For example, "c00"
    // becomes "k00".
    std::vector<CharAccuracy> chars = numberedChars(count);
    for (CharAccuracy& c : chars) c.ch[0] = 'k';
    return chars;
}

// The squares drawn in the share's colour, by their centres, below the legend.
std::vector<PlotPoint> squaresBelow(const std::vector<DrawOp>& log, int top) {
    std::vector<PlotPoint> squares;
    // The filter is the same as the share-marker one, plus y1 > top. Passing plot.top - 1 keeps
    // squares whose top edge is at or below the plot's top and drops the legend's sample above.
    for (const DrawOp& op : log)
        if (op.op == Op::box && op.filled && op.colour == percentColour && op.x2 - op.x1 == op.y2 - op.y1 &&
            op.y1 > top)
            squares.push_back({(op.x1 + op.x2 - 1) / 2, (op.y1 + op.y2 - 1) / 2});
    return squares;
}

// With texts of both, each has its plot under its caption, sending's above, and its column of
// characters; nothing written runs into anything else, off the practice area or under the hint.
TEST_F(ViewTest, SendingAndCopyingEachHaveAPlotAndAColumnOfCharacters) {
    ProgressData data;
    // Sending gets 12 sessions and 100 characters, more than its column can hold. Copying gets 7
    // sessions and 3 characters.
    data.sessions = manySessions(12);
    data.copied = manySessions(7);
    data.chars = numberedChars(100);
    data.copiedChars = numberedCopied(3);
    drawProgressPage(data, font, small);
    // Each plot is optional. Both must be present when both kinds have sessions.
    const ProgressPlots plots = layOutProgressPlots(data);
    ASSERT_TRUE(plots.sent && plots.copied);
    const ProgressPlot &sent = *plots.sent, &copied = *plots.copied;
    // Sending's plot must end strictly above copying's, and each must be at least 60 pixels tall.
    EXPECT_LT(sent.bottom, copied.top);
    EXPECT_EQ(sent.percent.size(), 12u);
    EXPECT_EQ(copied.percent.size(), 7u);
    EXPECT_GE(copied.bottom - copied.top, 60) << "tall enough to read";
    EXPECT_GE(sent.bottom - sent.top, 60) << "tall enough to read";

    // Sending's plot says what it counts; its characters' column is captioned short.
    ASSERT_EQ(textsNamed(sendingPlotCaption).size(), 1u);
    // The short sending caption, for its characters' column, must appear exactly once, apart from
    // the long plot caption.
    ASSERT_EQ(textsNamed("送信").size(), 1u);
    const std::vector<Drawn> sending = {textsNamed(sendingPlotCaption)[0], textsNamed("送信")[0]},
                             copying = textsNamed("受信");
    // Copying's one caption text is drawn twice. The first drawn is taken as the plot's and the
    // second as the column's.
    ASSERT_EQ(copying.size(), 2u);
    EXPECT_LE(sending[0].bottom, sent.top);
    EXPECT_GE(copying[0].y, sent.bottom);
    EXPECT_LE(copying[0].bottom, copied.top);

    std::vector<PlotPoint> want = sent.percent;
    want.insert(want.end(), copied.percent.begin(), copied.percent.end());
    // Every share square below the top of sending's plot must be, in order, sending's points
    // followed by copying's.
    EXPECT_EQ(squaresBelow(log(), sent.top - 1), want);

    const std::vector<Drawn> heading = textsNamed("文字ごとの正解率 (30日)");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_GT(heading[0].y, copied.bottom);
    const Drawn hint = textsNamed("F3 または Escで閉じる").at(0);
    std::vector<Drawn> sentRows, copiedRows;
    for (const Drawn& t : texts()) {
        if (t.text.size() == 3 && t.text[0] == 'c') sentRows.push_back(t);
        if (t.text.size() == 3 && t.text[0] == 'k') copiedRows.push_back(t);
    }
    ASSERT_GT(sentRows.size(), 5u);
    ASSERT_EQ(copiedRows.size(), 3u);
    for (const auto* rows : {&sentRows, &copiedRows}) {
        // Each column is checked against its own list and caption. Rows keep the given order,
        // share one x, and stay between their caption and the hint.
        const std::vector<CharAccuracy>& given = rows == &sentRows ? data.chars : data.copiedChars;
        const Drawn& caption = rows == &sentRows ? sending[1] : copying[1];
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Drawn& row = (*rows)[i];
            EXPECT_EQ(row.text, given[i].ch) << "in the given order";
            EXPECT_EQ(row.x, (*rows)[0].x) << "one column";
            EXPECT_GE(row.y, caption.bottom) << row.text;
            EXPECT_LE(row.bottom, hint.y) << row.text;
        }
        // Both column captions must lie below the characters' heading.
        EXPECT_GT(caption.y, heading[0].bottom);
    }
    // Sending's column must lie to the left of copying's.
    EXPECT_LT(sending[1].x, copying[1].x);
    EXPECT_GT(copiedRows[0].x, sentRows[0].x);

    const std::vector<Drawn> all = texts();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Every text must lie within the area and clear of every other text.
        EXPECT_TRUE(all[i].x >= 0 && all[i].right <= areaWidth && all[i].bottom <= areaHeight) << all[i].text;
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE(overlap(all[i], all[j])) << all[i].text << " and " << all[j].text;
    }
    // Each row's share and counts stay in its own column.
    for (const Drawn& t : all) {
        // A text in the rows' band that starts left of copying's column must end before that
        // column starts, so sending's shares and counts do not run into it.
        if (t.y >= copiedRows[0].y && t.y < hint.y && t.x < copiedRows[0].x) {
            EXPECT_LE(t.right, copiedRows[0].x) << t.text;
        }
    }
}

// Texts of one kind alone have the whole page, under that kind's caption; none of its
// characters in 30 days is said as that kind's.
TEST_F(ViewTest, OneKindAloneHasTheWholePage) {
    struct Case {
        const char* caption;
        bool copied;
        const char* noChars;
    };
    for (const Case& c : {Case{sendingPlotCaption, false, "この30日に送った文字はありません"},
                          Case{"受信", true, "この30日に受信した文字はありません"}}) {
        SCOPED_TRACE(c.caption);
        headless::clearDrawLog();
        ProgressData data;
        (c.copied ? data.copied : data.sessions) = manySessions(9);
        drawProgressPage(data, font, small);
        const ProgressPlots plots = layOutProgressPlots(data);
        ASSERT_EQ(plots.copied.has_value(), c.copied);
        ASSERT_EQ(plots.sent.has_value(), !c.copied);
        const ProgressPlot& plot = c.copied ? *plots.copied : *plots.sent;
        // Alone, the plot must be laid out exactly as layOutProgressPlot lays out that kind's
        // sessions by themselves.
        EXPECT_EQ(plot, layOutProgressPlot(c.copied ? data.copied : data.sessions));
        EXPECT_EQ(squaresBelow(log(), plot.top - 1), plot.percent);
        ASSERT_EQ(textsNamed(c.caption).size(), 1u);
        EXPECT_LE(textsNamed(c.caption)[0].bottom, plot.top);
        // The other kind's caption must not be drawn at all.
        EXPECT_TRUE(textsNamed(c.copied ? sendingPlotCaption : "受信").empty());
        EXPECT_TRUE(textsNamed("送信").empty()) << "the short caption is the characters' beside copying's";
        EXPECT_EQ(textsNamed(c.noChars).size(), 1u);
    }
}

// The page reads sending as random send's tries and echo's runs together, in the order
// practised, and copying apart; the characters as the tape shows them. A text nothing was
// keyed on was no try: neither a point nor a character missed.
TEST(ProgressDataTest, SendingHoldsRandomSendAndEchoAndCopyingStaysApart) {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is
    // passed.
    std::string folder = (std::filesystem::temp_directory_path() / "velkaro-progress-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    {
        // The store is scoped so that it is destroyed before the folder is removed.
        HistoryStore store(folder + "/history.db");
        ASSERT_TRUE(store.on()) << store.problem();
        // Each record scores one character with one verdict. Records other than random send carry
        // copied text, and its 20 shows up below as the copying session's speed. Records other
        // than copy get three marks, counting as keyed.
        const auto scored = [](Mode mode, const char* started, const char* ch, CharVerdict verdict,
                               double cpm) {
            SessionRecord r;
            r.startedAt = r.endedAt = started;
            r.mode = mode;
            r.trackedCpm = cpm;
            r.score = TextScore{};
            r.score->sentText = ch;
            r.score->charsTotal = 1;
            r.score->charsRight = verdict == CharVerdict::right ? 1 : 0;
            r.score->chars = {{ch, verdict}};
            if (mode != Mode::randomSend) r.copied = CopiedText{std::nullopt, 20, std::nullopt, "groups", {}};
            if (mode != Mode::copy) r.marks = 3;  // keyed; copying is typed
            return r;
        };
        SessionRecord unkeyed =
            scored(Mode::randomSend, "2026-12-02T12:00:00+09:00", "E", CharVerdict::missed, 0);
        // Zero marks turn this random-send record into one nothing was keyed on. It must add
        // neither a point nor its missed Ｅ.
        unkeyed.marks = 0;
        for (const SessionRecord& r :
             {scored(Mode::randomSend, "2026-12-01T10:00:00+09:00", "A", CharVerdict::right, 50),
              scored(Mode::copy, "2026-12-01T11:00:00+09:00", "B", CharVerdict::wrong, 0),
              scored(Mode::echo, "2026-12-02T10:00:00+09:00", "Q", CharVerdict::wrong, 55),
              scored(Mode::tape, "2026-12-02T11:00:00+09:00", "C", CharVerdict::wrong, 0), unkeyed})
            ASSERT_NE(store.save(r), 0);
        const ProgressData data = progressData(store, 0);
        EXPECT_TRUE(data.historyOn);
        std::vector<std::pair<std::string, double>> sent;
        for (const ProgressPoint& p : data.sessions) sent.emplace_back(p.startedAt, p.speedCpm);
        // Sending's points are the random-send and echo sessions in start order, with their
        // tracked speeds. The copy, tape and unkeyed records add no point here.
        EXPECT_EQ(sent, (std::vector<std::pair<std::string, double>>{{"2026-12-01T10:00:00+09:00", 50.0},
                                                                     {"2026-12-02T10:00:00+09:00", 55.0}}));
        // Sending's characters are those of the two keyed sessions. Echo's wrong Q (0/1) comes
        // before A (1/1), and both are shown full-width.
        ASSERT_EQ(data.chars.size(), 2u);
        EXPECT_EQ(data.chars[0].ch, "Ｑ") << "the echoed character, missed, weakest first";
        EXPECT_EQ(data.chars[1].ch, "Ａ");
        // Copying holds only the copy session. The tape session adds no point and no character to
        // either list, as these counts show.
        ASSERT_EQ(data.copied.size(), 1u);
        EXPECT_EQ(data.copied[0].speedCpm, 20.0);
        ASSERT_EQ(data.copiedChars.size(), 1u);
        EXPECT_EQ(data.copiedChars[0].ch, "Ｂ");
    }
    std::filesystem::remove_all(folder);
}

// The history keeps the characters plain; the page shows the labels the tape shows, in the
// order it has always had: ties go by those labels, not by the plain ones.
TEST(CharsAsShown, AreTheTapesLabelsWeakestFirst) {
    // The list holds plain characters with two ties: two at 0/1 and two at 1/1.
    const std::vector<CharAccuracy> kept = {{"(", 0, 1}, {"-", 0, 1}, {"/", 1, 2}, {"A", 1, 1}, {"イ", 1, 1}};
    std::vector<std::string> shown;
    for (const CharAccuracy& c : charsAsShown(kept))
        shown.push_back(c.ch + " " + std::to_string(c.right) + "/" + std::to_string(c.total));
    // In plain order "(" precedes "-" and "A" precedes "イ". The expected list has both pairs the
    // other way round, so ties follow the shown labels. The 1/2 row sits between the 0% and 100%
    // rows.
    EXPECT_EQ(shown, (std::vector<std::string>{"‐ 0/1", "（ 0/1", "/ 1/2", "イ 1/1", "Ａ 1/1"}));
}

// The weights' line: each kind's heavier characters as the screen shows them, the longer list
// giving way to "…" until the line fits; "all even" for a kind without any; off when the
// drills do not chase weak characters. It stands between the characters and the hint.
TEST_F(ViewTest, TheWeightsLineSaysEachKindsHeavierCharactersAsFarAsTheyFit) {
    std::vector<HeavyChar> many;
    // Twenty-six letters, each at weight 2.0, are more than a line can hold.
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) many.push_back({std::string(1, c), 2.0});
    struct Case {
        const char* name;
        bool on;
        std::vector<HeavyChar> sending;
        std::vector<HeavyChar> copying;
        std::string line;
    };
    // With weights off the fixed text must appear even though sending has a weight. Empty lists
    // read as all even. 2.43 must show as ×2.4, and Q and ( as their screen labels. In TooMany,
    // sending's longer list is cut to five and "…" while copying's two stay whole. At a room of
    // 10, both kinds shrink to "…".
    const Case cases[] = {
        {"Off", false, {{"Q", 3.0}}, {}, "いまの重み：なし（ボードの弱点で入/切）"},
        {"AllEven", true, {}, {}, "いまの重み　送信：すべて同じ　受信：すべて同じ"},
        {"Some",
         true,
         {{"Q", 2.43}, {"(", 1.8}},
         {{"カ", 3.0}},
         "いまの重み　送信：Ｑ ×2.4, （ ×1.8　受信：カ ×3.0"},
        {"TooMany",
         true,
         many,
         {{"Q", 3.0}, {"A", 1.2}},
         "いまの重み　送信：Ａ ×2.0, Ｂ ×2.0, Ｃ ×2.0, Ｄ ×2.0, Ｅ ×2.0 …　受信：Ｑ ×3.0, Ａ ×1.2"},
        {"NothingFits", true, many, many, "いまの重み　送信：…　受信：…"},
    };
    const Pen little{small, scoreSmallFontSize};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressData data;
        data.weightsOn = c.on;
        data.sendWeights = c.sending;
        data.copyWeights = c.copying;
        // Only NothingFits is given a room of 10. The rest get 552, and the drawn page must show
        // their line unchanged.
        const int room = std::string(c.name) == "NothingFits" ? 10 : 552;
        EXPECT_EQ(weightsLine(data, little, room), c.line);
        if (room < 552) continue;
        // The returned line must fit the room it was given, measured with the small pen.
        EXPECT_LE(widthOf(c.line, little), room);

        headless::clearDrawLog();
        data.sessions = manySessions(3);
        data.chars = numberedChars(100);
        drawProgressPage(data, font, small);
        // The page must draw the line as one text that exactly equals weightsLine's result.
        const std::vector<Drawn> line = textsNamed(c.line);
        ASSERT_EQ(line.size(), 1u);
        const Drawn hint = textsNamed("F3 または Escで閉じる").at(0);
        EXPECT_LE(line[0].bottom, hint.y);
        for (const Drawn& t : texts()) {
            if (t.text.size() == 3 && t.text[0] == 'c') {
                // Sending's character rows must end above the weights line. The weights line in
                // turn ends above the hint.
                EXPECT_LE(t.bottom, line[0].y) << t.text;
            }
        }
    }
}

TEST_F(ViewTest, NoCharactersInThirtyDaysIsSaid) {
    ProgressData data;
    // There are sessions but no characters, so sending's "no characters in 30 days" message must
    // be drawn once.
    data.sessions = manySessions(3);
    drawProgressPage(data, font, small);
    EXPECT_EQ(textsNamed("この30日に送った文字はありません").size(), 1u);
}

}  // namespace
