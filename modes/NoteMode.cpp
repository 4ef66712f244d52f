// Note mode: the pen writes the keyed signal line by line onto a page surface,
// wraps at the right margin, wipes the page when it is full or on Space.
#include "modes/NoteMode.h"

#include <cstdint>

#include "app/App.h"
#include "platform/kit.h"

namespace {

constexpr double startXY = 10.0;  // the pen's first x and the first line's y
constexpr double lineSpacingPixels = 10.0;
constexpr double rightMargin = 590.0;
constexpr double carriageReturn = 580.0;
constexpr int lastLineY = 590;
constexpr int inkRows = 2;
constexpr int liveWindowMs = 1000;
constexpr int stopBackMs = 1001;  // one past the live window: the pen stands still
constexpr int pageWidth = 600;
constexpr int pageHeight = 600;
constexpr int cursorTop = 6;  // the cursor runs from 1 to 6 pixels above the line

// The clock wraps, so times are added and compared with wrap-around arithmetic.
std::int32_t addMs(std::int32_t t, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(ms));
}
std::int32_t msBetween(std::int32_t later, std::int32_t earlier) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

// Refills the page with the background, i.e. a blank sheet.
void wipe(int page) {
    kit::setDrawTarget(page);
    kit::drawImage(0, 0, theApp->backgroundImage, true);
    kit::setDrawTarget(kit::backBuffer);
}

}  // namespace

NoteMode::NoteMode() {
    lineThickness = inkRows;
    pageNeedsRepaint = 0;
    page = kit::createSurface(pageWidth, pageHeight, false);
    wipe(page);
    previousX = penX = lineY = startXY;
    lineSpacing = lineSpacingPixels;
    nowMs = kit::millis();
    lastKeyingMs = addMs(nowMs, -stopBackMs);  // starts stopped
}

NoteMode::~NoteMode() { kit::deleteImage(page); }

void NoteMode::update() {
    nowMs = kit::millis();
    if (theApp->toneOn == 1) lastKeyingMs = nowMs;
    previousX = penX;
    if (msBetween(nowMs, lastKeyingMs) <= liveWindowMs) penX += theApp->drawSpeed;

    if (penX > rightMargin) {
        previousX = startXY;
        penX -= carriageReturn;
        lineY += lineSpacing;
        if (static_cast<int>(lineY) > lastLineY) {
            lineY = startXY;
            pageNeedsRepaint = 1;
        }
    }

    if (kit::isKeyDown(kit::key::space) == 1) {
        previousX = penX = lineY = startXY;
        nowMs = kit::millis();
        lastKeyingMs = addMs(nowMs, -stopBackMs);
        pageNeedsRepaint = 1;
    }
}

void NoteMode::draw() {
    // The wipe comes before this frame's ink, so ink after a full page lands on the new one.
    if (pageNeedsRepaint == 1) {
        wipe(page);
        pageNeedsRepaint = 0;
    }

    const kit::Colour ink = kit::makeColour(0, 0, 0);
    const int y = static_cast<int>(lineY);
    if (theApp->toneOn == 1) {
        kit::setDrawTarget(page);
        for (int i = 0; i < lineThickness; ++i) {
            kit::drawLine(static_cast<int>(previousX), y + i, static_cast<int>(penX), y + i, ink, 1);
        }
        kit::setDrawTarget(kit::backBuffer);
    }

    kit::drawImage(0, 0, page, true);

    const int cursorX = static_cast<int>(penX) - 1;
    kit::drawLine(cursorX, y - 1, cursorX, y - cursorTop, ink, 1);
}
