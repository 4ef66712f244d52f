// The result card and the progress page: laid out on the practice area with the kit's boxes,
// lines and text, every text measured before it is placed.
#include "app/ScoreViews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/DecoderView.h"
#include "app/KeyChooser.h"
#include "core/Text.h"
#include "input/KeyBindings.h"
#include "input/Keymap.h"
#include "morse/MorseCode.h"

namespace {

// Every text the views show, in one place; those in N_() are looked up as they are shown.
namespace words {
constexpr const char* cardTitle = N_("Result");
constexpr const char* setSpeed = N_("Set %d chars/min");
constexpr const char* charsRight = N_("Right %d / %d chars (%s)");
constexpr const char* offset = N_("Start offset");
constexpr const char* length = N_("Length error");
constexpr const char* dashDot = N_("Dash/dot");
constexpr const char* charGap = N_("Char gap");
constexpr const char* wordGap = N_("Word gap");
constexpr const char* speed = N_("Net speed");
constexpr const char* dots = N_("dots");
constexpr const char* cpm = N_("chars/min");
constexpr const char* wpm = "WPM";
constexpr const char* ideal = N_("(ideal %d)");
constexpr const char* weakest = N_("Weakest");
constexpr const char* none = N_("none");
constexpr const char* sentText = N_("Sent text");
constexpr const char* linesShown = N_("Lines %d–%d of %d (wheel scrolls)");
constexpr const char* early = N_("early");
constexpr const char* late = N_("late");
constexpr const char* textSpeed = N_("Text's own speed");
constexpr const char* atSet = N_("(at %d set)");
constexpr const char* more = "…";
constexpr const char* noFigure = "—";
constexpr const char* pageTitle = N_("Progress");
constexpr const char* percentLegend = N_("Right (%)");
constexpr const char* speedLegend = N_("Speed (chars/min)");
constexpr const char* charsHeading = N_("Each character's share right (30 days)");
constexpr const char* noRecentChars = N_("No characters sent in the last 30 days");
constexpr const char* noRecentCopied = N_("No characters copied in the last 30 days");
constexpr const char* sending = N_("Sending");
// Over sending's plot, which holds both kinds of keyed texts.
constexpr const char* sendingPlot = N_("Sending (random send and echo)");
constexpr const char* copying = N_("Copying");
constexpr const char* noSessions =
    N_("No record yet. Practise with random send, echo or copy and your progress shows here.");
constexpr const char* historyOff = N_("History is off, so nothing can be shown");
constexpr const char* monthDay = "%d/%d";
constexpr const char* percentTick = "%d%%";
constexpr const char* charShare = "%d%%";
constexpr const char* charCounts = "(%d/%d)";
constexpr const char* weightsNow = N_("Weights now, sending: %s; copying: %s");
constexpr const char* weightsOff = N_("Weights now: off (Weak on the board)");
constexpr const char* allEven = N_("all even");
constexpr const char* weightOf = "%s ×%.1f";
}  // namespace words

constexpr int areaHeight = page::height;

constexpr kit::Colour paper = 0xFFFFFF;
using page::faint;
using page::ink;
using page::muted;
constexpr kit::Colour border = 0x3C4658;
using page::barFill;
using page::barTrack;
using page::extraGrey;
using page::rightGreen;
using page::wrongRed;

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

constexpr int cardWidth = 520;
constexpr int cardLeft = (practiceAreaWidth - cardWidth) / 2;
constexpr int cardRight = cardLeft + cardWidth;
constexpr int cardPadding = 20;
constexpr int cardInnerLeft = cardLeft + cardPadding;
constexpr int cardInnerRight = cardRight - cardPadding;
constexpr int cardRow = 30;       // a row in the large font
constexpr int figureRow = 27;     // a row of the figures' table
constexpr int cardSmallRow = 20;  // ... in the small one
constexpr int keyedRow = 18;      // under a line of judged characters, what was keyed for wrong ones
constexpr int cardGap = 10;       // between the card's parts
// The card starts below the decoder's readout, which must stay readable beside it, and
// keeps a margin above the area's foot.
constexpr int cardTopLeast = readoutBottom + 6;
constexpr int cardFootMargin = 4;
constexpr int shadowReach = 6;
constexpr std::uint8_t shadowAlpha = 28;
// The figures' table: label, number right-aligned, unit, and a note in the small font.
constexpr int numberRight = cardInnerLeft + 196;
constexpr int unitX = numberRight + 8;
constexpr int noteX = unitX + 66;
constexpr int columnGap = 12;  // at the least, between a label and its number
constexpr int smallDrop = 7;  // the small font's top below the large one's, on a shared baseline
constexpr int shareBarHeight = 6;
constexpr int groupSpace = 12;
// A mean start offset within this many dots of nothing is neither early nor late.
constexpr double earlyLateDots = 0.1;

struct FigureRow {
    const char* label;
    std::string number;  // "—" when there is nothing to measure
    const char* unit;    // left out with a missing number
    std::string note;
};

// Early or late by the mean offset's sign, when it is more than a little off.
std::string timingNote(const TextScore& score) {
    if (!std::isfinite(score.offsetMeanDots) || std::fabs(score.offsetMeanDots) <= earlyLateDots) return "";
    return _(score.offsetMeanDots < 0.0 ? words::early : words::late);
}

std::vector<FigureRow> figureRows(const TextScore& score, int setCpm) {
    const std::string ideal3 = format(_(words::ideal), 3);
    const std::string wpm =
        std::isfinite(score.effectiveWpm) ? format("%.1f ", score.effectiveWpm) + words::wpm : "";
    std::vector<FigureRow> rows{
        {_(words::offset), figure(score.offsetRmsDots, "%.2f"), _(words::dots), timingNote(score)},
        {_(words::length), figure(score.lengthRmsDots, "%.2f"), _(words::dots), ""},
        {_(words::dashDot), figure(score.dashDotRatio, "%.1f"), "", ideal3},
        {_(words::charGap), figure(score.charGapDots, "%.1f"), _(words::dots), ideal3},
        {_(words::wordGap), figure(score.wordGapDots, "%.1f"), _(words::dots), format(_(words::ideal), 7)},
        {_(words::speed), figure(score.effectiveCpm, "%.0f"), _(words::cpm), wpm},
    };
    // A perfect try reads below the set speed, the text's own gaps counted: the text's
    // speed beside it says what full marks would read.
    if (std::isfinite(score.textCpm))
        rows.push_back({_(words::textSpeed), figure(score.textCpm, "%.0f"), _(words::cpm),
                        setCpm > 0 ? format(_(words::atSet), setCpm) : ""});
    return rows;
}

// One judged character of the sent text, placed on its line.
struct JudgedChar {
    const CharResult* result;
    int x = 0;
};
using JudgedLine = std::vector<JudgedChar>;

// The judged characters in groups as they were sent, a group kept whole on its line where it
// fits; every character has its place, however many lines it takes.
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
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Right in green; wrong and missed in red and underlined, a wrong one with what was keyed
// for it under it; extra (keyed, never sent) in grey and struck through: told apart by more
// than colour.
void drawJudged(const std::vector<JudgedLine>& lines, int y, int lineHeight, const Pen& pen,
                const Pen& little) {
    for (const JudgedLine& line : lines) {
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
            if (v == CharVerdict::wrong && !c.result->keyed.empty()) {
                const int keyedWide = widthOf(c.result->keyed, little);
                const int at =
                    std::clamp(c.x + (w - keyedWide) / 2, cardInnerLeft, cardInnerRight - keyedWide);
                write(at, y + pen.size + 4, c.result->keyed, muted, little);
            }
        }
        y += lineHeight;
    }
}

// The card's parts and where its sent text is cut into a window of lines.
struct CardLayout {
    std::vector<FigureRow> rows;
    std::vector<JudgedLine> judged;
    int lineHeight = cardRow;  // of a judged line, taller with keyed characters under it
    int linesShown = 0;        // the window on the judged lines
    int top = 0, height = 0;
};

CardLayout layOutCard(const TextScore& score, int setCpm, const Pen& large) {
    CardLayout card;
    card.rows = figureRows(score, setCpm);
    card.judged = layOutJudged(score, large);
    const bool anyKeyed = std::ranges::any_of(
        score.chars, [](const CharResult& r) { return r.verdict == CharVerdict::wrong && !r.keyed.empty(); });
    card.lineHeight = cardRow + (anyKeyed ? keyedRow : 0);
    const int fixed = 2 * cardPadding + cardRow + cardGap + cardRow + shareBarHeight + 2 * cardGap +
                      static_cast<int>(card.rows.size()) * figureRow + cardGap + cardRow + cardGap +
                      cardSmallRow;
    const int lines = static_cast<int>(card.judged.size());
    if (lines > 0) {
        const int room = areaHeight - cardFootMargin - cardTopLeast - fixed - cardSmallRow - cardGap;
        card.linesShown = std::clamp(room / card.lineHeight, 1, lines);
    }
    card.height = fixed + (lines > 0 ? cardSmallRow + card.linesShown * card.lineHeight + cardGap : 0);
    card.top = std::max(cardTopLeast, (areaHeight - card.height) / 2);
    return card;
}

}  // namespace

int resultCardScrollLimit(const TextScore& score, int setCpm, FontId font) {
    const CardLayout card = layOutCard(score, setCpm, Pen{font, scoreFontSize});
    return static_cast<int>(card.judged.size()) - card.linesShown;
}

void drawResultCard(const TextScore& score, int setCpm, FontId font, FontId small, const std::string& title,
                    int scrolledLines) {
    const Pen large{font, scoreFontSize};
    const Pen little{small, scoreSmallFontSize};
    const std::string heading = title.empty() ? std::string(_(words::cardTitle)) : title;
    const std::string setText = setCpm > 0 ? format(_(words::setSpeed), setCpm) : std::string();
    // A long title leaves no room for the set speed beside it: that goes on a line of its own.
    constexpr int titleGap = 16;
    const bool setBelow = !setText.empty() && widthOf(heading, large) + titleGap + widthOf(setText, little) >
                                                  cardInnerRight - cardInnerLeft;
    const CardLayout card = layOutCard(score, setCpm, large);
    const std::vector<FigureRow>& rows = card.rows;
    const int top = card.top;
    const int bottom = top + card.height + (setBelow ? cardSmallRow : 0);

    // A soft shadow below and to the right, then the card with a thin border.
    kit::setBlendMode(kit::Blend::alpha, shadowAlpha);
    for (int reach = 2; reach <= shadowReach; reach += 2)
        kit::drawBox(cardLeft + reach, top + reach, cardRight + reach, bottom + reach, 0x000000, true);
    kit::setBlendMode(kit::Blend::none, 0);
    kit::drawBox(cardLeft, top, cardRight, bottom, paper, true);
    kit::drawBox(cardLeft, top, cardRight, bottom, border, false);

    int y = top + cardPadding;
    write(cardInnerLeft, y, heading, ink, large);
    if (setBelow) {
        y += cardRow;
        writeRight(cardInnerRight, y, setText, muted, little);
        y += cardSmallRow;
    } else {
        if (!setText.empty()) writeRight(cardInnerRight, y + smallDrop, setText, muted, little);
        y += cardRow;
    }
    kit::drawLine(cardInnerLeft, y, cardInnerRight - 1, y, faint, 1);
    y += cardGap;

    const double share = score.percentRight();
    write(cardInnerLeft, y,
          format(_(words::charsRight), score.charsRight, score.charsTotal, figure(share, "%.0f%%").c_str()),
          ink, large);
    y += cardRow;
    kit::drawBox(cardInnerLeft, y, cardInnerRight, y + shareBarHeight, barTrack, true);
    if (std::isfinite(share)) {
        const int filled = static_cast<int>(std::lround((cardInnerRight - cardInnerLeft) * share / 100.0));
        if (filled > 0)
            kit::drawBox(cardInnerLeft, y, cardInnerLeft + filled, y + shareBarHeight, rightGreen, true);
    }
    y += shareBarHeight + 2 * cardGap;

    // The columns move right only as far as a language's longer words need.
    int labelsWide = 0, numbersWide = 0, unitsWide = 0;
    for (const FigureRow& row : rows) {
        labelsWide = std::max(labelsWide, widthOf(row.label, large));
        numbersWide = std::max(numbersWide, widthOf(row.number, large));
        unitsWide = std::max(unitsWide, widthOf(row.unit, large));
    }
    const int numbersAt = std::max(numberRight, cardInnerLeft + labelsWide + columnGap + numbersWide);
    const int unitsAt = numbersAt + (unitX - numberRight);
    const int notesAt = std::max(unitsAt + (noteX - unitX), unitsAt + unitsWide + columnGap / 2);
    for (const FigureRow& row : rows) {
        write(cardInnerLeft, y, row.label, muted, large);
        writeRight(numbersAt, y, row.number, ink, large);
        if (row.number != words::noFigure) write(unitsAt, y, row.unit, ink, large);
        write(notesAt, y + smallDrop, row.note, muted, little);
        y += figureRow;
    }
    y += cardGap;

    write(cardInnerLeft, y, _(words::weakest), muted, large);
    int x = cardInnerLeft + widthOf(_(words::weakest), large) + 2 * groupSpace;
    if (score.weakest.empty()) write(x, y, _(words::none), ink, large);
    for (const std::string& ch : score.weakest) {
        write(x, y, ch, wrongRed, large);
        x += widthOf(ch, large) + groupSpace;
    }
    y += cardRow + cardGap;

    if (!card.judged.empty()) {
        write(cardInnerLeft, y, _(words::sentText), muted, little);
        const int lines = static_cast<int>(card.judged.size());
        const int first = std::clamp(scrolledLines, 0, lines - card.linesShown);
        // A text longer than the card's room scrolls with the wheel; the heading says where.
        if (lines > card.linesShown)
            writeRight(cardInnerRight, y,
                       format(_(words::linesShown), first + 1, first + card.linesShown, lines), muted,
                       little);
        y += cardSmallRow;
        const std::vector<JudgedLine> window(card.judged.begin() + first,
                                             card.judged.begin() + first + card.linesShown);
        drawJudged(window, y, card.lineHeight, large, little);
        y += card.linesShown * card.lineHeight + cardGap;
    }

    writeCentred((cardLeft + cardRight) / 2, y,
                 closingHint(keyChoice(keysFor(KeyContext::resultCard, KeyCommand::closeCard))), muted,
                 little);
}

namespace {

// ---- the progress page ----------------------------------------------------------

constexpr int pageMargin = page::margin;
constexpr int titleY = page::titleY;
constexpr int plotLeft = 72;
constexpr int plotRight = practiceAreaWidth - 72;
constexpr int plotTop = 76;
constexpr int plotBottom = 264;
// Two plots, sending's and copying's, one above the other in about the room of one.
constexpr int upperPlotBottom = 156;
constexpr int lowerPlotTop = 204;
constexpr int lowerPlotBottom = 284;
constexpr int captionRise = 20;  // a plot's caption, above its top
constexpr int plotInset = 14;  // the first and last sessions' distance from the axes
constexpr int gridSteps = 4;   // grid lines every 25 %, and at the speed's matching steps
constexpr int tickLength = 4;
constexpr int minTickGap = 48;  // between the date labels' centres
constexpr int markerReach = 4;  // half a marker's side; a diamond's is one more
constexpr int legendSample = 22;
constexpr int charsHeadingY = 300;
constexpr int charsTop = 336;
// Under two plots: sending's characters in the left column, copying's in the right, each
// under its caption.
constexpr int charsHeadingBelowTwo = 312;
constexpr int charCaptionsBelowTwo = 342;
constexpr int charsTopBelowTwo = 364;
constexpr int charsBottom = 550;
constexpr int weightsY = 552;  // the weights' line, between the characters and the hint
constexpr int charRow = 25;
constexpr int charColumns = 2;
constexpr int charColumnWidth = (practiceAreaWidth - 2 * pageMargin) / charColumns;
constexpr int charLabelWidth = 32;
constexpr int charBarWidth = 96;
constexpr int charBarHeight = 10;
constexpr int charShareRight = charLabelWidth + charBarWidth + 52;
constexpr int messageY = 200;

// The month and day of a stored time, "12/13" for 2026-12-13T20:01:02+09:00; "" for a
// time not written that way.
std::string monthDayOf(const std::string& startedAt) {
    int year = 0, month = 0, day = 0;
    if (std::sscanf(startedAt.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) return "";
    if (month < 1 || month > 12 || day < 1 || day > 31) return "";
    return format(words::monthDay, month, day);
}

bool hasSpeed(const ProgressPoint& p) { return std::isfinite(p.speedCpm) && p.speedCpm > 0.0; }

// The right axis' top: four steps of 5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 100, 150 ... 字/分,
// so its grid lines are the share's, with the fastest session a little below it. 100 with no
// speed at all.
int speedAxisMax(double highest) {
    constexpr double headroom = 1.05;
    constexpr int leastStep = 5;
    if (!(highest > 0.0)) return 100;
    const double wanted = highest * headroom / gridSteps;
    int step = leastStep;
    for (int decade = 1; decade <= 1000 && step < wanted; decade *= 10)
        for (const int m : {10, 15, 20, 25, 30, 40, 50, 60, 75}) {
            step = m * decade;
            if (step >= wanted) break;
        }
    return gridSteps * step;
}

// Session i of n, evenly from left to right.
int sessionX(std::size_t i, std::size_t n) {
    constexpr int first = plotLeft + plotInset, last = plotRight - plotInset;
    if (n <= 1) return (first + last) / 2;
    return first + static_cast<int>(std::lround(static_cast<double>(last - first) * i / (n - 1)));
}

int plotY(double value, double max, int top, int bottom) {
    const double share = std::clamp(value / max, 0.0, 1.0);
    return bottom - static_cast<int>(std::lround(share * (bottom - top)));
}

void drawSquare(PlotPoint p, kit::Colour colour) {
    kit::drawBox(p.x - markerReach - 1, p.y - markerReach - 1, p.x + markerReach + 2, p.y + markerReach + 2,
                 paper, true);
    kit::drawBox(p.x - markerReach, p.y - markerReach, p.x + markerReach + 1, p.y + markerReach + 1, colour,
                 true);
}

// A filled diamond, row by row, with a paper edge so it stands clear of the lines.
void drawDiamond(PlotPoint p, kit::Colour colour) {
    const int reach = markerReach + 1;
    for (int dy = -reach - 1; dy <= reach + 1; ++dy) {
        const int half = reach + 1 - std::abs(dy);
        kit::drawLine(p.x - half, p.y + dy, p.x + half, p.y + dy, paper, 1);
    }
    for (int dy = -reach; dy <= reach; ++dy) {
        const int half = reach - std::abs(dy);
        kit::drawLine(p.x - half, p.y + dy, p.x + half, p.y + dy, colour, 1);
    }
}

void drawSeries(const std::vector<PlotPoint>& points, kit::Colour colour,
                void (*marker)(PlotPoint, kit::Colour)) {
    for (std::size_t i = 1; i < points.size(); ++i)
        kit::drawLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour, 2);
    for (const PlotPoint& p : points) marker(p, colour);
}

void drawLegend(const Pen& little) {
    const std::string percent = _(words::percentLegend), speed = _(words::speedLegend);
    const int speedX = practiceAreaWidth - pageMargin - widthOf(speed, little) - legendSample - 6;
    const int percentX = speedX - 18 - widthOf(percent, little) - legendSample - 6;
    const int y = titleY + 6;
    const int mid = y + little.size / 2 + 1;
    const auto item = [&](int x, const std::string& label, kit::Colour colour,
                          void (*marker)(PlotPoint, kit::Colour)) {
        kit::drawLine(x, mid, x + legendSample, mid, colour, 2);
        marker({x + legendSample / 2, mid}, colour);
        write(x + legendSample + 6, y, label, ink, little);
    };
    item(percentX, percent, percentColour, drawSquare);
    item(speedX, speed, speedColour, drawDiamond);
}

void drawAxes(const ProgressPlot& plot, const Pen& little) {
    kit::drawBox(plot.left, plot.top, plot.right + 1, plot.bottom + 1, paper, true);
    for (int step = 0; step <= gridSteps; ++step) {
        const int y = plot.bottom - (plot.bottom - plot.top) * step / gridSteps;
        if (step > 0 && step < gridSteps) kit::drawLine(plot.left, y, plot.right, y, faint, 1);
        const int labelY = y - little.size / 2 - 1;
        writeRight(plot.left - 6, labelY, format(words::percentTick, 100 * step / gridSteps), percentColour,
                   little);
        write(plot.right + 6, labelY, std::to_string(plot.speedMax * step / gridSteps), speedColour, little);
    }
    kit::drawBox(plot.left, plot.top, plot.right + 1, plot.bottom + 1, muted, false);
}

// A date under the first session of each day, where there is room for it.
void drawDates(const std::vector<ProgressPoint>& sessions, const ProgressPlot& plot, const Pen& little) {
    int lastX = plot.left - minTickGap;
    std::string lastDay;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const std::string day = monthDayOf(sessions[i].startedAt);
        if (day.empty() || day == lastDay) continue;
        lastDay = day;
        const int x = sessionX(i, sessions.size());
        if (x - lastX < minTickGap) continue;
        lastX = x;
        kit::drawLine(x, plot.bottom, x, plot.bottom + tickLength, muted, 1);
        writeCentred(x, plot.bottom + tickLength + 3, day, muted, little);
    }
}

void drawMessage(const std::string& text, const Pen& large) {
    int y = messageY;
    for (const std::string& line : wrapText(text, practiceAreaWidth - 4 * pageMargin)) {
        writeCentred(practiceAreaWidth / 2, y, line, ink, large);
        y += cardRow + 4;
    }
}

// The characters down `columns` columns of `width` from (x, top) to the foot of the page,
// and on at the top of the next; `none` when there are none.
void drawCharRows(const std::vector<CharAccuracy>& chars, int left, int top, int columns, int width,
                  const char* none, const Pen& large, const Pen& little) {
    if (chars.empty()) {
        int y = top;
        // Measured in the default font, at the scale of the small one.
        for (const std::string& line :
             wrapText(_(none), (width - pageMargin) * scoreFontSize / little.size)) {
            write(left, y, line, muted, little);
            y += cardSmallRow;
        }
        return;
    }
    const int perColumn = (charsBottom - top) / charRow;
    const std::size_t shown = std::min(chars.size(), static_cast<std::size_t>(perColumn * columns));
    for (std::size_t i = 0; i < shown; ++i) {
        const CharAccuracy& c = chars[i];
        const int x = left + static_cast<int>(i) / perColumn * width;
        const int y = top + static_cast<int>(i) % perColumn * charRow;
        writeCentred(x + charLabelWidth / 2, y, c.ch, ink, large);
        const int barX = x + charLabelWidth + 6;
        const int barY = y + (large.size - charBarHeight) / 2 + 1;
        kit::drawBox(barX, barY, barX + charBarWidth, barY + charBarHeight, barTrack, true);
        const double share = c.total > 0 ? static_cast<double>(c.right) / c.total : NAN;
        if (std::isfinite(share)) {
            const int filled = static_cast<int>(std::lround(charBarWidth * share));
            kit::drawBox(barX, barY, barX + filled, barY + charBarHeight, barFill, true);
        }
        const std::string percent = std::isfinite(share)
                                        ? format(words::charShare, static_cast<int>(std::lround(100 * share)))
                                        : words::noFigure;
        writeRight(x + charShareRight, y + smallDrop, percent, ink, little);
        write(x + charShareRight + 6, y + smallDrop, format(words::charCounts, c.right, c.total), muted,
              little);
    }
}

ProgressPlot layOutPlot(const std::vector<ProgressPoint>& sessions, int top, int bottom) {
    ProgressPlot plot;
    plot.left = plotLeft;
    plot.top = top;
    plot.right = plotRight;
    plot.bottom = bottom;
    double highest = 0.0;
    for (const ProgressPoint& p : sessions)
        if (hasSpeed(p)) highest = std::max(highest, p.speedCpm);
    plot.speedMax = speedAxisMax(highest);
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const int x = sessionX(i, sessions.size());
        if (std::isfinite(sessions[i].percentRight))
            plot.percent.push_back({x, plotY(sessions[i].percentRight, 100.0, top, bottom)});
        if (hasSpeed(sessions[i]))
            plot.speed.push_back({x, plotY(sessions[i].speedCpm, plot.speedMax, top, bottom)});
    }
    return plot;
}

// One plot under its caption: axes, dates, then the speed under the share.
void drawPlot(const ProgressPlot& plot, const std::vector<ProgressPoint>& sessions, const char* caption,
              const Pen& little) {
    write(plot.left, plot.top - captionRise, _(caption), ink, little);
    drawAxes(plot, little);
    drawDates(sessions, plot, little);
    drawSeries(plot.speed, speedColour, drawDiamond);
    drawSeries(plot.percent, percentColour, drawSquare);
}

}  // namespace

ProgressData progressData(const HistoryStore& history, std::int64_t sinceUnixMs) {
    constexpr int shown = 50;
    return ProgressData{history.on(), history.progress(shown, sendingModes),
                        charsAsShown(history.charAccuracy(sinceUnixMs, sendingModes)),
                        history.progress(shown, Mode::copy),
                        charsAsShown(history.charAccuracy(sinceUnixMs, Mode::copy))};
}

std::vector<CharAccuracy> charsAsShown(std::vector<CharAccuracy> chars) {
    for (CharAccuracy& c : chars) c.ch = shownLabel(c.ch);
    std::sort(chars.begin(), chars.end(), weakerFirst);
    return chars;
}

ProgressPlot layOutProgressPlot(const std::vector<ProgressPoint>& sessions) {
    return layOutPlot(sessions, plotTop, plotBottom);
}

ProgressPlots layOutProgressPlots(const ProgressData& data) {
    ProgressPlots plots;
    if (!data.sessions.empty() && !data.copied.empty()) {
        plots.sent = layOutPlot(data.sessions, plotTop, upperPlotBottom);
        plots.copied = layOutPlot(data.copied, lowerPlotTop, lowerPlotBottom);
    } else if (!data.sessions.empty()) {
        plots.sent = layOutProgressPlot(data.sessions);
    } else if (!data.copied.empty()) {
        plots.copied = layOutProgressPlot(data.copied);
    }
    return plots;
}

void drawProgressPage(const ProgressData& data, FontId font, FontId small) {
    const Pen large{font, scoreFontSize};
    const Pen little{small, scoreSmallFontSize};
    drawPageFrame(_(words::pageTitle),
                  closingHint(keyChoice(keysFor(KeyContext::progressPage, KeyCommand::closePage))), large,
                  little);

    if (!data.historyOn) {
        drawMessage(_(words::historyOff), large);
        return;
    }
    const ProgressPlots plots = layOutProgressPlots(data);
    if (!plots.sent && !plots.copied) {
        drawMessage(_(words::noSessions), large);
        return;
    }
    drawLegend(little);
    if (plots.sent) drawPlot(*plots.sent, data.sessions, words::sendingPlot, little);
    if (plots.copied) drawPlot(*plots.copied, data.copied, words::copying, little);

    if (plots.sent && plots.copied) {
        write(pageMargin, charsHeadingBelowTwo, _(words::charsHeading), ink, large);
        const int copiedX = pageMargin + charColumnWidth;
        write(pageMargin, charCaptionsBelowTwo, _(words::sending), ink, little);
        write(copiedX, charCaptionsBelowTwo, _(words::copying), ink, little);
        drawCharRows(data.chars, pageMargin, charsTopBelowTwo, 1, charColumnWidth, words::noRecentChars,
                     large, little);
        drawCharRows(data.copiedChars, copiedX, charsTopBelowTwo, 1, charColumnWidth, words::noRecentCopied,
                     large, little);
        write(pageMargin, weightsY, weightsLine(data, little, practiceAreaWidth - 2 * pageMargin), muted,
              little);
        return;
    }
    write(pageMargin, weightsY, weightsLine(data, little, practiceAreaWidth - 2 * pageMargin), muted, little);
    write(pageMargin, charsHeadingY, _(words::charsHeading), ink, large);
    if (plots.sent) {
        drawCharRows(data.chars, pageMargin, charsTop, charColumns, charColumnWidth, words::noRecentChars,
                     large, little);
    } else {
        drawCharRows(data.copiedChars, pageMargin, charsTop, charColumns, charColumnWidth,
                     words::noRecentCopied, large, little);
    }
}

// ---- the weights ----------------------------------------------------------------

namespace {

// The first `shown` of the heavier characters, "…" for the rest.
std::string weightsList(const std::vector<HeavyChar>& heavy, std::size_t shown) {
    if (heavy.empty()) return _(words::allEven);
    std::string list;
    for (std::size_t i = 0; i < std::min(shown, heavy.size()); ++i)
        list += (i ? ", " : "") + format(words::weightOf, shownLabel(heavy[i].ch).c_str(), heavy[i].weight);
    if (shown < heavy.size()) list += shown ? " " + std::string(words::more) : words::more;
    return list;
}

}  // namespace

std::string weightsLine(const ProgressData& data, const Pen& pen, int room) {
    if (!data.weightsOn) return _(words::weightsOff);
    std::size_t sent = data.sendWeights.size(), copied = data.copyWeights.size();
    for (;;) {
        char line[512];
        std::snprintf(line, sizeof line, _(words::weightsNow), weightsList(data.sendWeights, sent).c_str(),
                      weightsList(data.copyWeights, copied).c_str());
        if (widthOf(line, pen) <= room || sent + copied == 0) return line;
        // The longer list gives way first.
        if (sent >= copied) {
            --sent;
        } else {
            --copied;
        }
    }
}
