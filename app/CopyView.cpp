// CopyView: the heading, the answer while the text sounds, and the result laid out so a
// click can find its character again.
#include "app/CopyView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Text.h"
#include "input/KeyBindings.h"
#include "input/Keymap.h"
#include "morse/MorseCode.h"

namespace {

constexpr const char* startHint = N_("%s or ▶ starts a text");
constexpr const char* typeHint = N_("Type what you hear. The answer stays open after the text ends.");
constexpr const char* kanaHint = N_("Kana in romaji: ka → カ, shi → シ, ga → カ゛, @ → ゛, [ → ゜");
constexpr const char* keysHint = N_("%s judges the answer, %s stops the text.");
constexpr const char* listening = N_("Listening: type what you hear (%s stops)");
constexpr const char* ended = N_("The text has ended: %s judges your answer");
constexpr const char* yourCopy = N_("Your copy");
constexpr const char* rightShare = N_("Right %d / %d (%d%%)");
constexpr const char* responseTime = N_("Typed %d ms after the sound (median)");
constexpr const char* weakestChars = N_("Weakest: %s");
constexpr const char* passed = N_("%d%% or more: %s takes lesson %d");
constexpr const char* stay = N_("Stay on lesson %d until %d%% over a whole text");
constexpr const char* resultHint = N_("Click a character to hear it again · %s: a new text · %s closes");
constexpr const char* legendRight = N_("right");
constexpr const char* legendWrong = N_("wrong");
constexpr const char* legendMissed = N_("missed");
constexpr const char* legendExtra = N_("extra");

using page::barFill;
using page::barTrack;
using page::extraGrey;
using page::rightGreen;
using page::wrongRed;
constexpr kit::Colour missedAmber = 0xB8650A;
constexpr kit::Colour alert = wrongRed;

constexpr int left = page::margin;
constexpr int right = practiceAreaWidth - page::margin;
constexpr int detailY = 48;
constexpr int ruleY = 72;
constexpr int bodyY = 86;
// The result's grid: a row is a character with what was typed for it under it.
constexpr int gridTop = 124;
constexpr int gridBottom = 470;
constexpr int rowHeight = 46;
constexpr int cellGap = 4;
constexpr int itemGap = 16;
constexpr int answerLine = 34;

// Fills one or two %s from a and b into a 512-byte buffer; snprintf cuts a longer result short,
// and a pattern with a single %s ignores b.
std::string printed(const char* pattern, const std::string& a, const std::string& b = {}) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

// The command's first key (Return, not every key that also does it).
std::string keyOf(KeyCommand command) {
    // Keeps at most the first key bound to the command, so the hint names one key.
    std::vector<int> keys = keysFor(KeyContext::copy, command);
    keys.resize(std::min<std::size_t>(keys.size(), 1));
    return keyChoice(keys);
}

kit::Colour colourOf(CharVerdict verdict) {
    switch (verdict) {
        case CharVerdict::right: return rightGreen;
        case CharVerdict::wrong: return wrongRed;
        case CharVerdict::missed: return missedAmber;
        case CharVerdict::extra: return extraGrey;
    }
    // Reached only by a verdict value outside the four cases.
    return extraGrey;
}

// The text's code points, one string each.
std::vector<std::string> codePoints(const std::string& text) {
    // Splits on UTF-8 lead bytes: bytes of the form 10xxxxxx continue the current point, so a
    // multi-byte character stays whole.
    std::vector<std::string> points;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        points.push_back(text.substr(i, n));
        i += n;
    }
    return points;
}

// How the answer shows a word space: as wide as a character.
constexpr std::string_view wordSpace = "　";

// The answer wrapped at the area's width; a word space breaks a line where it can.
std::vector<std::string> wrapped(const std::string& text, const Pen& pen) {
    std::vector<std::string> lines(1);
    for (const std::string& point : codePoints(text)) {
        // On overflow, the words after the line's last word space move to a new line, and the
        // space itself is dropped; a space at the line's start is not used as a break.
        if (widthOf(lines.back() + point, pen) > right - left) {
            const std::size_t space = lines.back().rfind(wordSpace);
            if (space != std::string::npos && space > 0 && point != wordSpace) {
                std::string rest = lines.back().substr(space + wordSpace.size());
                lines.back().erase(space);
                lines.push_back(std::move(rest));
            } else {
                lines.emplace_back();
            }
            // A word space that would overflow is dropped rather than starting the new line.
            if (point == wordSpace) continue;
        }
        lines.back() += point;
    }
    return lines;
}

void drawIdle(bool kana, const Pen& large, const Pen& little) {
    const int centre = practiceAreaWidth / 2;
    writeCentred(centre, 230, printed(_(startHint), keyOf(KeyCommand::copyEnter)), page::ink, large);
    writeCentred(centre, 276, _(typeHint), page::muted, little);
    writeCentred(centre, 300, printed(_(keysHint), keyOf(KeyCommand::copyEnter), keyOf(KeyCommand::stop)),
                 page::muted, little);
    if (kana) writeCentred(centre, 324, _(kanaHint), page::muted, little);
}

void drawAnswer(const CopyMode& copy, std::int32_t nowMs, const Pen& large, const Pen& little) {
    const double done = copy.progress(nowMs);
    // The track spans the full width and the fill covers progress(nowMs) of it: at 0.25 of a
    // 540-pixel track, 135 pixels.
    kit::drawBox(left, bodyY, right, bodyY + 6, barTrack, true);
    kit::drawBox(left, bodyY, left + static_cast<int>(std::lround(done * (right - left))), bodyY + 6, barFill,
                 true);
    write(left, bodyY + 16, _(yourCopy), page::muted, little);

    const CopyAnswer& answer = copy.answer();
    std::string shown;
    // A word space as wide as a character, so words stand apart among full-width letters.
    for (const TypedCharacter& c : answer.characters()) shown += c.ch == " " ? std::string(wordSpace) : shownLabel(c.ch);
    // Bytes up to typedBytes are settled characters; what follows is the romaji still pending.
    const std::size_t typedBytes = shown.size();
    shown += answer.pending();
    std::vector<std::string> lines = wrapped(shown, large);
    // The newest lines when the answer outgrows the area.
    constexpr int maxLines = (gridBottom + 60 - gridTop) / answerLine;
    const std::size_t first = lines.size() > maxLines ? lines.size() - maxLines : 0;
    std::size_t bytes = 0;
    // Counts the bytes of the hidden lines so the split between typed and pending text lines up
    // with each shown line.
    for (std::size_t i = 0; i < first; ++i) bytes += lines[i].size();
    int y = gridTop;
    for (std::size_t i = first; i < lines.size(); ++i, y += answerLine) {
        // The pending romaji in the muted colour, after what is already characters.
        const std::string& line = lines[i];
        // For each line, the part lying before typedBytes is inked and the rest is muted; a line
        // wholly past it gets 0 and is all muted.
        const std::size_t typedHere = typedBytes > bytes ? std::min(line.size(), typedBytes - bytes) : 0;
        write(left, y, line.substr(0, typedHere), page::ink, large);
        if (typedHere < line.size())
            write(left + widthOf(line.substr(0, typedHere), large), y, line.substr(typedHere), page::muted, large);
        bytes += line.size();
    }
    // The caret after the last character.
    const int caretX = left + widthOf(lines.back(), large) + 2;
    // Row of the last shown line, counted from the first shown one.
    const int caretY = gridTop + static_cast<int>(lines.size() - first - 1) * answerLine;
    kit::drawLine(caretX, caretY + 2, caretX, caretY + large.size + 2, page::ink, 2);

    const std::string hint = copy.playing() ? printed(_(listening), keyOf(KeyCommand::stop))
                                            : printed(_(ended), keyOf(KeyCommand::copyEnter));
    writeCentred(practiceAreaWidth / 2, page::hintY, hint, copy.playing() ? page::muted : page::ink, little);
}

void drawLegend(int y, const Pen& little) {
    int x = left;
    for (auto [verdict, name] : {std::pair{CharVerdict::right, legendRight}, std::pair{CharVerdict::wrong, legendWrong},
                                 std::pair{CharVerdict::missed, legendMissed},
                                 std::pair{CharVerdict::extra, legendExtra}}) {
        kit::drawBox(x, y + 4, x + 10, y + 14, colourOf(verdict), true);
        write(x + 14, y, _(name), page::muted, little);
        // Each entry takes a 10-pixel swatch, 4 pixels of gap, the name's width and 16 pixels
        // before the next.
        x += 14 + widthOf(_(name), little) + 16;
    }
}

void drawResult(const CopyMode& copy, const Pen& large, const Pen& little) {
    const CopyScore& score = *copy.score();
    char line[256];
    // Floored, so 99.6% reads 99 and a pass is never rounded up; an empty score shows 0.
    const int percent = score.charsTotal > 0 ? static_cast<int>(std::floor(score.percentRight())) : 0;
    std::snprintf(line, sizeof line, _(rightShare), score.charsRight, score.charsTotal, percent);
    write(left, bodyY, line, page::ink, large);
    // NaN stands for no response time to report, and then the line is left out.
    if (!std::isnan(score.medianResponseMs)) {
        std::snprintf(line, sizeof line, _(responseTime), static_cast<int>(std::lround(score.medianResponseMs)));
        writeRight(right, bodyY + 6, line, page::muted, little);
    }

    // Laid out by the same function sentCharacterAt uses, from the same scrolled row, so a click
    // finds the drawn character.
    for (const ResultCell& cell : layOutResult(score, copy, copy.resultRow())) {
        const CopyCharResult& c = score.chars[cell.index];
        const kit::Colour colour = colourOf(c.result.verdict);
        const std::string label = shownLabel(c.result.ch);
        write(cell.x, cell.y, label, colour, large);
        // Extra characters are struck through at mid-height, missed ones underlined, and a wrong
        // one shows what was typed, small, under it.
        if (c.result.verdict == CharVerdict::extra) {
            const int middle = cell.y + large.size / 2 + 2;
            kit::drawLine(cell.x, middle, cell.x + cell.width - 1, middle, colour, 2);
        } else if (c.result.verdict == CharVerdict::missed) {
            kit::drawLine(cell.x, cell.y + large.size + 4, cell.x + cell.width - 1, cell.y + large.size + 4, colour,
                          1);
        } else if (c.result.verdict == CharVerdict::wrong && !c.typed.empty()) {
            writeCentred(cell.x + cell.width / 2, cell.y + large.size + 2, shownLabel(c.typed), page::ink, little);
        }
    }

    int y = gridBottom + 4;
    drawLegend(y, little);
    y += 22;
    if (!score.weakest.empty()) {
        std::string weakest;
        // The weakest characters are joined with single spaces, as shown labels.
        for (const std::string& ch : score.weakest) weakest += (weakest.empty() ? "" : " ") + shownLabel(ch);
        write(left, y, printed(_(weakestChars), weakest), page::ink, little);
        y += 22;
    }
    if (const std::optional<int> lesson = copy.kochLesson()) {
        const int pass = static_cast<int>(CopyMode::passPercent);
        // When the text passed, the next lesson (lesson + 1) is offered in green; otherwise the
        // line says how much a whole text needs to move on.
        if (copy.offersNextLesson()) {
            std::snprintf(line, sizeof line, _(passed), pass, keyOf(KeyCommand::copyEnter).c_str(), *lesson + 1);
            write(left, y, line, rightGreen, little);
        } else {
            std::snprintf(line, sizeof line, _(stay), *lesson, pass);
            write(left, y, line, page::ink, little);
        }
    }
    writeCentred(practiceAreaWidth / 2, page::hintY,
                 printed(_(resultHint), keyOf(KeyCommand::copyEnter), keyOf(KeyCommand::stop)), page::muted,
                 little);
}

}  // namespace

void drawDrillHeading(const CopyHeading& heading, const Pen& large, const Pen& little) {
    write(left, page::titleY, heading.title, page::ink, large);
    write(left, detailY, heading.detail, page::muted, little);
    kit::drawLine(left, ruleY, right - 1, ruleY, page::faint, 1);
    // The problem line sits 26 pixels above the hint line, and only when there is one.
    if (!heading.message.empty()) write(left, page::hintY - 26, heading.message, alert, little);
}

std::vector<ResultCell> layOutResult(const CopyScore& score, const CopyMode& copy, int firstRow, int* rows) {
    // Measures only: widths come from the score font's size with a default FontId.
    const Pen pen{FontId{}, scoreFontSize};
    std::vector<ResultCell> cells;
    int x = left;
    int row = 0;
    std::size_t lastItem = 0;
    const auto& played = copy.schedule().characters;
    for (std::size_t i = 0; i < score.chars.size(); ++i) {
        const CopyCharResult& c = score.chars[i];
        // At least 14 pixels wide, so a narrow label stays easy to click.
        const int width = std::max(widthOf(shownLabel(c.result.ch), pen), 14);
        // A new item starts after a wider gap, on a new row when it would not fit whole.
        int gap = x == left ? 0 : cellGap;
        // Extra characters have no sent index and keep the previous item, so they never open an
        // item gap.
        if (c.sentIndex >= 0 && static_cast<std::size_t>(c.sentIndex) < played.size()) {
            const std::size_t item = played[static_cast<std::size_t>(c.sentIndex)].item;
            if (item != lastItem && x != left) gap = itemGap;
            lastItem = item;
        }
        // A cell that would pass the right margin starts a new row at the left, without a gap.
        if (x + gap + width > right) {
            ++row;
            x = left;
            gap = 0;
        }
        x += gap;
        const int y = gridTop + (row - firstRow) * rowHeight;
        // Only rows from firstRow whose whole height fits above gridBottom get cells: (470 - 124)
        // / 46 allows 7 visible rows, yet every row is counted.
        if (row >= firstRow && y + rowHeight <= gridBottom) cells.push_back({x, y, width, i});
        x += width;
    }
    // rows reports the total row count, hidden ones included, so the caller can tell how far the
    // result can scroll.
    if (rows) *rows = row + 1;
    return cells;
}

void drawCopy(const CopyMode& copy, const CopyHeading& heading, std::int32_t nowMs, const Pen& large,
              const Pen& little) {
    drawDrillHeading(heading, large, little);
    switch (copy.phase()) {
        case CopyMode::Phase::idle:
            drawIdle(heading.kana, large, little);
            break;
        case CopyMode::Phase::playing:
        case CopyMode::Phase::answering:
            drawAnswer(copy, nowMs, large, little);
            break;
        case CopyMode::Phase::judged:
            // A judged text without a score draws only the heading.
            if (copy.score()) drawResult(copy, large, little);
            break;
    }
}

std::optional<std::size_t> sentCharacterAt(const CopyMode& copy, int x, int y) {
    // Clicks hit nothing except on a judged result with a score.
    if (copy.phase() != CopyMode::Phase::judged || !copy.score()) return std::nullopt;
    const CopyScore& score = *copy.score();
    for (const ResultCell& cell : layOutResult(score, copy, copy.resultRow())) {
        const int sent = score.chars[cell.index].sentIndex;
        // The hit box reaches half a cell gap past each side of the cell and covers the full row
        // height; extra characters, with no sent index, cannot be hit.
        if (sent >= 0 && x >= cell.x - cellGap / 2 && x < cell.x + cell.width + cellGap / 2 && y >= cell.y &&
            y < cell.y + rowHeight)
            return static_cast<std::size_t>(sent);
    }
    return std::nullopt;
}
