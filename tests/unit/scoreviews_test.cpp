// The result card as drawn: each figure written as it should read, everything inside the
// card, and the judged text's characters in their groups with their marks.
#include "app/ScoreViews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace {

using headless::DrawOp;
using headless::Op;

constexpr int areaWidth = 600;
constexpr int areaHeight = 600;
constexpr kit::Colour paper = 0xFFFFFF;

// A text as drawn, with the room it takes in its font.
struct Drawn {
    int x, y, right, bottom;
    std::string text;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        font = FontId{kit::createFont("", scoreFontSize, 2, 2)};
        small = FontId{kit::createFont("", scoreSmallFontSize, 2, 2)};
        ASSERT_TRUE(font.valid() && small.valid());
        headless::clearDrawLog();
    }

    const std::vector<DrawOp>& log() const { return headless::drawLog(); }

    std::vector<Drawn> texts() const {
        std::vector<Drawn> found;
        for (const DrawOp& op : log()) {
            if (op.op != Op::text) continue;
            const int size = op.handle == small.handle ? scoreSmallFontSize : scoreFontSize;
            const int width = (kit::measureTextWidth(op.text) * size + scoreFontSize - 1) / scoreFontSize;
            found.push_back({op.x1, op.y1, op.x1 + width, op.y1 + size, op.text});
        }
        return found;
    }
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
        std::stable_sort(all.begin(), all.end(), [](const Drawn& a, const Drawn& b) { return a.y < b.y; });
        std::vector<std::vector<Drawn>> rows;
        for (const Drawn& t : all) {
            if (rows.empty() || t.y - rows.back().front().y > 8) rows.emplace_back();
            rows.back().push_back(t);
        }
        std::vector<std::string> result;
        for (auto& row : rows) {
            std::stable_sort(row.begin(), row.end(),
                             [](const Drawn& a, const Drawn& b) { return a.x < b.x; });
            std::string line;
            for (const Drawn& t : row) {
                if (t.text.empty()) continue;
                if (!line.empty()) line += ' ';
                line += t.text;
            }
            result.push_back(line);
        }
        return result;
    }

    FontId font, small;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// ---- the result card ----------------------------------------------------------------

TextScore typicalScore() {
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
    TextScore s = typicalScore();
    s.sentText.clear();
    s.chars.clear();
    for (int g = 0; g < 24; ++g) {
        for (int i = 0; i < 5; ++i) {
            s.chars.push_back({"ヌ", (g + i) % 4 ? CharVerdict::right : CharVerdict::wrong});
            s.sentText += "ヌ";
        }
        if (g < 23) s.sentText += ' ';
    }
    s.chars.push_back({"Ｅ", CharVerdict::extra});
    s.charsTotal = 120;
    s.charsRight = 90;
    s.effectiveCpm = 123.4;
    s.effectiveWpm = 24.68;
    s.weakest = {"ヌ", "ル", "ヲ", "ワ", "カ"};
    return s;
}

struct CardCase {
    const char* name;
    TextScore score;
    int setCpm;
    std::vector<std::string> shown;  // lines the card must show
};

class ResultCardTest : public ViewTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(ResultCardTest, ShowsEachFigureAsItShouldRead) {
    const CardCase& c = GetParam();
    drawResultCard(c.score, c.setCpm, font, small);
    const std::vector<std::string> drawn = lines();
    for (const std::string& line : c.shown)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), line), drawn.end())
            << "missing: " << line << "\ndrawn:\n"
            << joined(drawn);
    EXPECT_EQ(drawn.back(), "キーかクリックで閉じる") << "the hint last, at the foot";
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
        CardCase{"allRight",
                 allRight(),
                 120,
                 {"結果 設定 120 字/分", "正解 15 / 15 字 (100%)", "長短比 3.0 (理想 3)", "語間 — (理想 7)",
                  "実効速度 120 字/分 24.0 WPM", "苦手な文字 なし"}}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return info.param.name; });

// The card's paper: the first opaque white box; everything after it belongs on it.
class CardBoundsTest : public ViewTest, public ::testing::WithParamInterface<TextScore> {};

TEST_P(CardBoundsTest, NothingIsDrawnOutsideTheCard) {
    drawResultCard(GetParam(), 60, font, small);
    const auto card = std::find_if(log().begin(), log().end(), [](const DrawOp& op) {
        return op.op == Op::box && op.filled && op.colour == paper && op.blendKind == kit::blendNone;
    });
    ASSERT_NE(card, log().end());
    const int left = card->x1, top = card->y1, right = card->x2, bottom = card->y2;
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(right, areaWidth);
    EXPECT_LE(bottom, areaHeight);
    EXPECT_EQ((left + right) / 2, areaWidth / 2) << "centred over the practice area";
    // The shadow, before it, stays within the practice area too.
    for (auto op = log().begin(); op != card; ++op) {
        EXPECT_GE(op->x1, 0);
        EXPECT_LE(op->x2, areaWidth);
        EXPECT_LE(op->y2, areaHeight);
    }
    const auto inside = [&](int x, int y) { return x >= left && x <= right && y >= top && y <= bottom; };
    for (auto op = card + 1; op != log().end(); ++op) {
        if (op->op == Op::text) continue;
        EXPECT_TRUE(inside(op->x1, op->y1) && inside(op->x2, op->y2))
            << "op " << static_cast<int>(op->op) << " at " << op->x1 << "," << op->y1 << " - " << op->x2
            << "," << op->y2;
    }
    for (const Drawn& t : texts())
        EXPECT_TRUE(t.x > left && t.right < right && t.y > top && t.bottom < bottom)
            << t.text << " at " << t.x << "," << t.y << " - " << t.right << "," << t.bottom;
}

INSTANTIATE_TEST_SUITE_P(Scores, CardBoundsTest,
                         ::testing::Values(typicalScore(), nothingMeasured(), allRight(), longText()));

TEST_F(ViewTest, ASentTextTooLongForTheCardEndsInAnEllipsis) {
    const TextScore score = longText();
    drawResultCard(score, 60, font, small);
    std::size_t shown = textsNamed("ヌ").size();
    EXPECT_GT(shown, 20u);
    EXPECT_LT(shown, 120u);
    EXPECT_EQ(textsNamed("…").size(), 1u);
}

// Mistakes are told by a line as well as by colour: wrong and missed underlined, an extra
// character struck through, a right one without.
TEST_F(ViewTest, JudgedCharactersKeepTheirGroupsAndCarryTheirMarks) {
    TextScore score;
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
    for (std::size_t i = 1; i < judged.size(); ++i) {
        EXPECT_EQ(judged[i].y, judged[0].y) << "one line";
        EXPECT_GE(judged[i].x, judged[i - 1].right) << "in order";
    }
    EXPECT_EQ(judged[1].right, judged[2].x) << "an extra keyed after Ｂ stands in Ｂ's group";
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

}  // namespace
