// The note page: pen, wrap, page wipes and ink.
#include "modes/NoteMode.h"

#include "core/Millis.h"
#include "input/Keymap.h"
#include "platform/kit.h"

namespace {

constexpr double startXY = 10.0;  // the pen's first x and the first line's y
constexpr double lineSpacing = 10.0;
constexpr double rightMargin = 590.0;
constexpr double carriageReturn = 580.0;
constexpr int lastLineY = 590;
constexpr int inkRows = 2;
constexpr int liveWindowMs = 1000;
constexpr int stopBackMs = 1001;  // one past the live window: the pen stands still
constexpr int pageWidth = 600;
constexpr int pageHeight = 600;
constexpr int cursorTop = 6;  // the cursor runs from 1 to 6 pixels above the line

}  // namespace

NoteMode::NoteMode(ImageId background, std::int32_t nowMs)
    : background_(background), page_{kit::createSurface(pageWidth, pageHeight, false)} {
    wipe();
    previousX_ = penX_ = lineY_ = startXY;
    lastKeyingMs_ = millis::add(nowMs, -stopBackMs);  // starts standing still
}

NoteMode::~NoteMode() { kit::deleteImage(page_.handle); }

// Refills the page with the background: a blank sheet.
void NoteMode::wipe() {
    kit::setDrawTarget(page_.handle);
    kit::drawImage(0, 0, background_.handle, true);
    kit::setDrawTarget(kit::backBuffer);
}

void NoteMode::update(const ModeFrame& frame) {
    // A press counts even when it already ended between frames.
    if (frame.keyHeld) lastKeyingMs_ = frame.nowMs;
    previousX_ = penX_;
    if (millis::between(frame.nowMs, lastKeyingMs_) <= liveWindowMs) penX_ += frame.drawSpeed;

    if (penX_ > rightMargin) {
        previousX_ = startXY;
        penX_ -= carriageReturn;
        lineY_ += lineSpacing;
        if (static_cast<int>(lineY_) > lastLineY) {
            lineY_ = startXY;
            pageNeedsWipe_ = true;
        }
    }

    if (commandHeld(frame.input, KeyContext::note, KeyCommand::clearPage)) {
        previousX_ = penX_ = lineY_ = startXY;
        lastKeyingMs_ = millis::add(frame.nowMs, -stopBackMs);
        pageNeedsWipe_ = true;
    }
}

void NoteMode::draw(bool inking) {
    // The wipe comes before this frame's ink, so ink after a full page lands on the new one.
    if (pageNeedsWipe_) {
        wipe();
        pageNeedsWipe_ = false;
    }

    const int y = static_cast<int>(lineY_);
    if (inking) {
        kit::setDrawTarget(page_.handle);
        for (int i = 0; i < inkRows; ++i)
            kit::drawLine(static_cast<int>(previousX_), y + i, static_cast<int>(penX_), y + i, black, 1);
        kit::setDrawTarget(kit::backBuffer);
    }

    kit::drawImage(0, 0, page_.handle, true);

    const int cursorX = static_cast<int>(penX_) - 1;
    kit::drawLine(cursorX, y - 1, cursorX, y - cursorTop, black, 1);
}
