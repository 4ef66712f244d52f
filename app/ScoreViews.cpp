// The result card: laid out over the practice area with the kit's boxes, lines and text,
// every text measured before it is placed.
#include "app/ScoreViews.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "input/KeyBindings.h"

namespace {

// Every text the views show, in one place for translating.
namespace words {
constexpr const char* cardTitle = "結果";
constexpr const char* setSpeed = "設定 %d 字/分";
constexpr const char* charsRight = "正解 %d / %d 字 (%s)";
constexpr const char* offset = "開始のずれ";
constexpr const char* length = "長さのずれ";
constexpr const char* dashDot = "長短比";
constexpr const char* charGap = "字間";
constexpr const char* wordGap = "語間";
constexpr const char* speed = "実効速度";
constexpr const char* dots = "短点";
constexpr const char* cpm = "字/分";
constexpr const char* wpm = "WPM";
constexpr const char* ideal = "(理想 %d)";
constexpr const char* weakest = "苦手な文字";
constexpr const char* none = "なし";
constexpr const char* sentText = "送った文";
constexpr const char* more = "…";
constexpr const char* noFigure = "—";
constexpr const char* closeCard = "キーかクリックで閉じる";
}  // namespace words

constexpr int areaHeight = 600;

constexpr kit::Colour paper = 0xFFFFFF;
constexpr kit::Colour ink = 0x1E2130;
constexpr kit::Colour muted = 0x5E6474;
constexpr kit::Colour faint = 0xD8D4CA;
constexpr kit::Colour border = 0x3C4658;
constexpr kit::Colour rightGreen = 0x008A2E;
constexpr kit::Colour wrongRed = 0xC8102E;
constexpr kit::Colour extraGrey = 0x8C909A;
constexpr kit::Colour barTrack = 0xE6E2D8;

// A font with its size, so its texts can be measured.
struct Pen {
    FontId font;
    int size = scoreFontSize;
};

int widthOf(const std::string& text, const Pen& pen) {
    return (kit::measureTextWidth(text) * pen.size + scoreFontSize - 1) / scoreFontSize;
}

void write(int x, int y, const std::string& text, kit::Colour colour, const Pen& pen) {
    kit::drawText(x, y, text, colour, pen.font.handle, 0);
}
void writeRight(int right, int y, const std::string& text, kit::Colour colour, const Pen& pen) {
    write(right - widthOf(text, pen), y, text, colour, pen);
}
void writeCentred(int centre, int y, const std::string& text, kit::Colour colour, const Pen& pen) {
    write(centre - widthOf(text, pen) / 2, y, text, colour, pen);
}

template <class... Args>
std::string format(const char* pattern, Args... args) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

// A figure, or a dash where there was nothing to measure it by.
std::string figure(double value, const char* pattern) {
    return std::isfinite(value) ? format(pattern, value) : words::noFigure;
}

// ---- the result card ----------------------------------------------------------

constexpr int cardWidth = 440;
constexpr int cardLeft = (practiceAreaWidth - cardWidth) / 2;
constexpr int cardRight = cardLeft + cardWidth;
constexpr int cardPadding = 24;
constexpr int cardInnerLeft = cardLeft + cardPadding;
constexpr int cardInnerRight = cardRight - cardPadding;
constexpr int cardRow = 30;       // a row in the large font
constexpr int cardSmallRow = 20;  // ... in the small one
constexpr int cardGap = 10;       // between the card's parts
constexpr int shadowReach = 6;
constexpr int shadowAlpha = 28;
// The figures' table: label, number right-aligned, unit, and a note in the small font.
constexpr int numberRight = cardInnerLeft + 196;
constexpr int unitX = numberRight + 8;
constexpr int noteX = unitX + 66;
constexpr int smallDrop = 7;  // the small font's top below the large one's, on a shared baseline
constexpr int shareBarHeight = 6;
constexpr int judgedLinesKept = 3;
constexpr int groupSpace = 12;

struct FigureRow {
    const char* label;
    std::string number;  // "—" when there is nothing to measure
    const char* unit;    // left out with a missing number
    std::string note;
};

std::vector<FigureRow> figureRows(const TextScore& score) {
    const std::string ideal3 = format(words::ideal, 3);
    const std::string wpm =
        std::isfinite(score.effectiveWpm) ? format("%.1f ", score.effectiveWpm) + words::wpm : "";
    return {
        {words::offset, figure(score.offsetRmsDots, "%.2f"), words::dots, ""},
        {words::length, figure(score.lengthRmsDots, "%.2f"), words::dots, ""},
        {words::dashDot, figure(score.dashDotRatio, "%.1f"), "", ideal3},
        {words::charGap, figure(score.charGapDots, "%.1f"), words::dots, ideal3},
        {words::wordGap, figure(score.wordGapDots, "%.1f"), words::dots, format(words::ideal, 7)},
        {words::speed, figure(score.effectiveCpm, "%.0f"), words::cpm, wpm},
    };
}

// One judged character of the sent text, placed on its line.
struct JudgedChar {
    const CharResult* result;
    int x = 0;
};
using JudgedLine = std::vector<JudgedChar>;

// The judged characters in groups as they were sent, a group kept whole on its line where it
// fits; past the lines kept, the last line ends with "…".
std::vector<JudgedLine> layOutJudged(const TextScore& score, const Pen& pen) {
    // The groups: sentText holds the sent labels in order, a space after each group but the last.
    // An extra character keyed in the gap between groups stays with the group before it.
    std::vector<std::vector<const CharResult*>> groups(1);
    std::size_t at = 0;
    bool groupEnded = false;
    for (const CharResult& r : score.chars) {
        if (r.verdict != CharVerdict::extra) {
            if (groupEnded) groups.emplace_back();
            groupEnded = false;
            if (score.sentText.compare(at, r.ch.size(), r.ch) == 0) at += r.ch.size();
            if (at < score.sentText.size() && score.sentText[at] == ' ') {
                ++at;
                groupEnded = true;
            }
        }
        groups.back().push_back(&r);
    }
    std::vector<JudgedLine> lines(1);
    int x = cardInnerLeft;
    for (const auto& group : groups) {
        int width = 0;
        for (const CharResult* r : group) width += widthOf(r->ch, pen);
        if (x + width > cardInnerRight && !lines.back().empty()) {
            lines.emplace_back();
            x = cardInnerLeft;
        }
        for (const CharResult* r : group) {
            const int w = widthOf(r->ch, pen);
            if (x + w > cardInnerRight && !lines.back().empty()) {  // a group longer than a line
                lines.emplace_back();
                x = cardInnerLeft;
            }
            lines.back().push_back({r, x});
            x += w;
        }
        x += groupSpace;
    }
    if (lines.size() > judgedLinesKept) {
        lines.resize(judgedLinesKept);
        JudgedLine& last = lines.back();
        const int room = cardInnerRight - widthOf(words::more, pen);
        while (!last.empty() && last.back().x + widthOf(last.back().result->ch, pen) > room) last.pop_back();
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Right in green; wrong and missed in red and underlined; extra (keyed, never sent) in grey
// and struck through: told apart by more than colour.
void drawJudged(const std::vector<JudgedLine>& lines, bool cut, int y, const Pen& pen) {
    for (const JudgedLine& line : lines) {
        int end = cardInnerLeft;
        for (const JudgedChar& c : line) {
            const CharVerdict v = c.result->verdict;
            const int w = widthOf(c.result->ch, pen);
            const kit::Colour colour = v == CharVerdict::right   ? rightGreen
                                       : v == CharVerdict::extra ? extraGrey
                                                                 : wrongRed;
            write(c.x, y, c.result->ch, colour, pen);
            if (v == CharVerdict::wrong || v == CharVerdict::missed)
                kit::drawLine(c.x + 1, y + pen.size + 1, c.x + w - 2, y + pen.size + 1, colour, 2);
            if (v == CharVerdict::extra)
                kit::drawLine(c.x, y + pen.size / 2, c.x + w - 1, y + pen.size / 2, colour, 1);
            end = c.x + w;
        }
        if (cut && &line == &lines.back()) write(end, y, words::more, muted, pen);
        y += cardRow;
    }
}

}  // namespace

void drawResultCard(const TextScore& score, int setCpm, FontId font, FontId small) {
    const Pen large{font, scoreFontSize};
    const Pen little{small, scoreSmallFontSize};
    const std::vector<FigureRow> rows = figureRows(score);
    const std::vector<JudgedLine> judged = layOutJudged(score, large);
    std::size_t judgedShown = 0;
    for (const JudgedLine& line : judged) judgedShown += line.size();
    const bool cut = judgedShown < score.chars.size();

    const int judgedHeight =
        judged.empty() ? 0 : cardSmallRow + static_cast<int>(judged.size()) * cardRow + cardGap;
    const int height = 2 * cardPadding + cardRow + cardGap + cardRow + shareBarHeight + 2 * cardGap +
                       static_cast<int>(rows.size()) * cardRow + cardGap + cardRow + cardGap + judgedHeight +
                       cardSmallRow;
    const int top = std::max(0, (areaHeight - height) / 2);
    const int bottom = top + height;

    // A soft shadow below and to the right, then the card with a thin border.
    kit::setBlendMode(kit::blendAlpha, shadowAlpha);
    for (int reach = 2; reach <= shadowReach; reach += 2)
        kit::drawBox(cardLeft + reach, top + reach, cardRight + reach, bottom + reach, 0x000000, true);
    kit::setBlendMode(kit::blendNone, 0);
    kit::drawBox(cardLeft, top, cardRight, bottom, paper, true);
    kit::drawBox(cardLeft, top, cardRight, bottom, border, false);

    int y = top + cardPadding;
    write(cardInnerLeft, y, words::cardTitle, ink, large);
    if (setCpm > 0) writeRight(cardInnerRight, y + smallDrop, format(words::setSpeed, setCpm), muted, little);
    y += cardRow;
    kit::drawLine(cardInnerLeft, y, cardInnerRight - 1, y, faint, 1);
    y += cardGap;

    const double share = score.percentRight();
    write(cardInnerLeft, y,
          format(words::charsRight, score.charsRight, score.charsTotal, figure(share, "%.0f%%").c_str()), ink,
          large);
    y += cardRow;
    kit::drawBox(cardInnerLeft, y, cardInnerRight, y + shareBarHeight, barTrack, true);
    if (std::isfinite(share)) {
        const int filled = static_cast<int>(std::lround((cardInnerRight - cardInnerLeft) * share / 100.0));
        if (filled > 0)
            kit::drawBox(cardInnerLeft, y, cardInnerLeft + filled, y + shareBarHeight, rightGreen, true);
    }
    y += shareBarHeight + 2 * cardGap;

    for (const FigureRow& row : rows) {
        write(cardInnerLeft, y, row.label, muted, large);
        writeRight(numberRight, y, row.number, ink, large);
        if (row.number != words::noFigure) write(unitX, y, row.unit, ink, large);
        write(noteX, y + smallDrop, row.note, muted, little);
        y += cardRow;
    }
    y += cardGap;

    write(cardInnerLeft, y, words::weakest, muted, large);
    int x = cardInnerLeft + widthOf(words::weakest, large) + 2 * groupSpace;
    if (score.weakest.empty()) write(x, y, words::none, ink, large);
    for (const std::string& ch : score.weakest) {
        write(x, y, ch, wrongRed, large);
        x += widthOf(ch, large) + groupSpace;
    }
    y += cardRow + cardGap;

    if (!judged.empty()) {
        write(cardInnerLeft, y, words::sentText, muted, little);
        y += cardSmallRow;
        drawJudged(judged, cut, y, large);
        y += static_cast<int>(judged.size()) * cardRow + cardGap;
    }

    writeCentred((cardLeft + cardRight) / 2, y, words::closeCard, muted, little);
}
