// Placing the decoded characters: by the press times their marks keep, so a character
// stays with its marks however the tape has run, scrolled or been cleared.
#include "app/DecoderView.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Text.h"
#include "input/KeyBindings.h"

namespace {

constexpr int lineHeight = 30;      // the default font's 24 px and some air
constexpr int pageTop = 70;         // below the readout
constexpr int pageBottom = 560;     // above the frame-rate line
constexpr int pageLeft = 12;
constexpr int pageRight = practiceAreaWidth - 12;
constexpr int tapeLabelY = 312;     // under the tape's two rows at 299 and 300
constexpr int keyedLabelX = 338;    // right of random send's column and its ticks
constexpr int stripTop = 562;       // the note page's strip, to the window's foot
constexpr int stripBottom = 599;
constexpr int stripTextY = 567;
constexpr std::uint8_t stripAlpha = 200;
constexpr int readoutX = 8;
constexpr int readoutY = 6;
constexpr int readoutLine = 18;
constexpr int readoutWidth = 200;  // left of random send's labels at x 267
static_assert(readoutY + 3 * readoutLine + 1 == readoutBottom);
constexpr std::uint8_t readoutBoxAlpha = 170;
constexpr kit::Colour paperWhite = 0xFFFFFF;

kit::Colour colourOf(const DecodedItem& item) { return item.unknown ? DecoderView::unknownColour : black; }

// A word space as wide as a full-width character, so words stand apart from the letters'
// own spacing.
int widthOf(const DecodedItem& item) { return kit::measureTextWidth(item.wordSpace ? "\u3000" : item.text); }

void drawItem(int x, int y, const DecodedItem& item) {
    kit::drawFormattedText(x, y, colourOf(item), "%s", item.text.c_str());
}

}  // namespace

std::string readoutSpeed(const Decoder& decoder) {
    char text[64];
    std::snprintf(text, sizeof text, _("%.0f chars/min  %.0f WPM"), decoder.speedCpm(), decoder.wpm());
    return text;
}

std::string readoutDot(const Decoder& decoder) {
    char text[64];
    std::snprintf(text, sizeof text, _("Dot %.0f ms  Split %.0f ms"), decoder.dotMs(), decoder.thresholdMs());
    return text;
}

std::string readoutLastMark(const Decoder& decoder) {
    char text[64];
    std::snprintf(text, sizeof text, _("Last %.1f dots"), decoder.lastMarkDots());
    return text;
}


void DecoderView::add(const std::vector<DecodedItem>& items) {
    if (items.empty()) return;
    items_.insert(items_.end(), items.begin(), items.end());
    while (items_.size() > itemsKept) items_.pop_front();
    layOutPage();
}

void DecoderView::clear() {
    items_.clear();
    lines_.clear();
}

// Lines are laid out word by word from the oldest kept character, once for each change,
// and only the last ones that fit are drawn. A word goes to the next line whole, unless it
// is longer than a line by itself; a line never starts with a space.
void DecoderView::layOutPage() {
    lines_.assign(1, PageLine{});
    int x = pageLeft;
    const auto newLine = [&](std::size_t at) {
        lines_.push_back({at, at});
        x = pageLeft;
    };
    for (std::size_t i = 0; i < items_.size(); ++i) {
        PageLine& line = lines_.back();
        if (items_[i].wordSpace) {
            if (line.last == line.first) {  // nothing on the line yet
                line.first = line.last = i + 1;
                continue;
            }
            x += widthOf(items_[i]);
            line.last = i + 1;
            continue;
        }
        // The start of a word: does the whole word fit on this line?
        if (i == 0 || items_[i - 1].wordSpace) {
            int word = 0;
            for (std::size_t j = i; j < items_.size() && !items_[j].wordSpace; ++j) word += widthOf(items_[j]);
            if (x + word > pageRight && line.last > line.first) newLine(i);
        }
        const int width = widthOf(items_[i]);
        if (x + width > pageRight && lines_.back().last > lines_.back().first) newLine(i);  // a word longer than a line
        x += width;
        lines_.back().last = i + 1;
    }
}

void DecoderView::drawPage() const {
    const int fit = (pageBottom - pageTop) / lineHeight;
    const std::size_t from = lines_.size() > static_cast<std::size_t>(fit) ? lines_.size() - fit : 0;
    int y = pageBottom - static_cast<int>(lines_.size() - from) * lineHeight;
    for (std::size_t l = from; l < lines_.size(); ++l, y += lineHeight) {
        int lx = pageLeft;
        for (std::size_t i = lines_[l].first; i < lines_[l].last; ++i) {
            if (!items_[i].wordSpace) drawItem(lx, y, items_[i]);
            lx += widthOf(items_[i]);
        }
    }
}

// Walks the characters and the marks (newest first) together: a character's marks are
// those whose press went down within its first mark's start and its last mark's end.
template <class Place>
void DecoderView::drawByMarks(const std::deque<TapeMark>& marks, Place place) const {
    std::size_t m = 0;
    for (auto it = items_.rbegin(); it != items_.rend() && m < marks.size(); ++it) {
        if (it->wordSpace) continue;
        while (m < marks.size() && marks[m].downMs > it->endMs) ++m;
        double low = 0.0, high = 0.0;
        bool found = false;
        for (; m < marks.size() && marks[m].downMs >= it->startMs; ++m) {
            const double a = std::min(marks[m].start, marks[m].end);
            const double b = std::max(marks[m].start, marks[m].end);
            low = found ? std::min(low, a) : a;
            high = found ? std::max(high, b) : b;
            found = true;
        }
        if (found) place(*it, low, high);
    }
}

void DecoderView::drawUnderTape(const std::deque<TapeMark>& marks) const {
    drawByMarks(marks, [](const DecodedItem& item, double left, double right) {
        const int width = kit::measureTextWidth(item.text);
        const int x = static_cast<int>((left + right) / 2.0) - width / 2;
        if (x + width < 0 || x > practiceAreaWidth) return;
        drawItem(x, tapeLabelY, item);
    });
}

void DecoderView::drawBesideKeyed(const std::deque<TapeMark>& marks) const {
    drawByMarks(marks, [](const DecodedItem& item, double top, double bottom) {
        const int y = static_cast<int>((top + bottom) / 2.0) - lineHeight / 2;
        if (y > 600 || y + lineHeight < 0) return;
        drawItem(keyedLabelX, y, item);
    });
}

void DecoderView::drawNoteStrip(const Decoder& decoder, FontId small) const {
    kit::setBlendMode(kit::Blend::alpha, stripAlpha);
    kit::drawBox(0, stripTop, practiceAreaWidth - 1, stripBottom, paperWhite, true);
    kit::setBlendMode(kit::Blend::none, 0);
    kit::drawLine(0, stripTop, practiceAreaWidth - 1, stripTop, black, 1);
    // The readout at the right; the newest characters end just left of it.
    constexpr int stripReadoutWidth = 250;
    const int x = practiceAreaWidth - stripReadoutWidth;
    kit::drawText(x, stripTop + 2, readoutSpeed(decoder) + "  " + readoutLastMark(decoder), black,
                  small.handle);
    kit::drawText(x, stripTop + 19, readoutDot(decoder), black, small.handle);
    int right = x - 10;
    std::size_t first = items_.size();
    while (first > 0) {
        const int width = widthOf(items_[first - 1]);
        if (right - width < pageLeft) break;
        right -= width;
        --first;
    }
    for (int x = right; first < items_.size(); ++first) {
        if (!items_[first].wordSpace) drawItem(x, stripTextY, items_[first]);
        x += widthOf(items_[first]);
    }
}

void DecoderView::drawReadout(const Decoder& decoder, FontId small) const {
    kit::setBlendMode(kit::Blend::alpha, readoutBoxAlpha);
    kit::drawBox(readoutX - 4, readoutY - 2, readoutX + readoutWidth, readoutBottom, paperWhite, true);
    kit::setBlendMode(kit::Blend::none, 0);
    kit::drawText(readoutX, readoutY, readoutSpeed(decoder), black, small.handle);
    kit::drawText(readoutX, readoutY + readoutLine, readoutDot(decoder), black, small.handle);
    kit::drawText(readoutX, readoutY + 2 * readoutLine, readoutLastMark(decoder), black, small.handle);
}
