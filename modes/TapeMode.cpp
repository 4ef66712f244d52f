// Tape mode: the tape runs left under the pen while the user keys, records each
// keying as a mark, scrolls with the wheel, Page Up/Down and Home, clears with Space.
#include "modes/TapeMode.h"

#include <cstdint>

#include "app/App.h"
#include "modes/TapeMark.h"
#include "platform/kit.h"

namespace {

constexpr double penX = 590.0;
constexpr int liveWindowMs = 1000;
constexpr int stopBackMs = 1001;  // one past the live window: the tape stands still
constexpr int stepPixels = 50;    // per wheel notch and per Page Up/Down step
constexpr int repeatEvery = 4;
constexpr int markLimit = 10000;  // marks; tapeMarkCount also counts the head
constexpr int upperRowY = 299;
constexpr int lowerRowY = 300;
constexpr double visibleLeft = 0.0;
constexpr double visibleRight = 600.0;

// The clock wraps, so times are added and compared with wrap-around arithmetic.
std::int32_t addMs(std::int32_t t, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t) + static_cast<std::uint32_t>(ms));
}
std::int32_t msBetween(std::int32_t later, std::int32_t earlier) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(later) - static_cast<std::uint32_t>(earlier));
}

int keyHeld(int code) { return kit::isKeyDown(code) == 1 ? 1 : 0; }

}  // namespace

TapeMode::TapeMode() {
    scrollOffset = 0.0;
    repeatFrame = 0;
    atLive = 1;
    pageDownWasDown = pageUpWasDown = pageDownDown = pageUpDown = homeWasDown = homeDown = 0;
    openMark = nullptr;
    head = TapeMark::create(penX, penX, 1);
    const std::int32_t t = kit::millis();
    lastKeyingMs = t;
    nowMs = addMs(t, stopBackMs);  // the first update reads the clock afresh
    // Wheel turns made in another mode are not this tape's to scroll.
    kit::getMouseWheel(true);
}

TapeMode::~TapeMode() {
    clear();
    TapeMark::destroy(head);
    head = nullptr;
    openMark = nullptr;
}

void TapeMode::shift(double amount) {
    for (TapeMark* m = head->next; m != head; m = m->next) {
        m->start += amount;
        m->end += amount;
    }
    if (amount != 0.0) {
        lastKeyingMs = addMs(nowMs, -stopBackMs);
        scrollOffset += amount;
        atLive = 0;
    }
}

void TapeMode::addMark() {
    TapeMark* mark = TapeMark::create(penX, penX, 1);
    TapeMark::insertAfter(head, mark);
    openMark = mark;
}

void TapeMode::clear() {
    TapeMark::clearList(head);
    openMark = nullptr;
}

void TapeMode::update() {
    nowMs = kit::millis();

    pageDownWasDown = pageDownDown;
    pageUpWasDown = pageUpDown;
    homeWasDown = homeDown;

    pageUpDown = keyHeld(kit::key::pageUp);
    pageDownDown = keyHeld(kit::key::pageDown);
    homeDown = keyHeld(kit::key::home);

    if (keyHeld(kit::key::space) == 1) {
        clear();
        scrollOffset = 0.0;
        atLive = 1;
    }

    if (theApp->toneOn == 1) lastKeyingMs = nowMs;

    if (msBetween(nowMs, lastKeyingMs) <= liveWindowMs) {
        // Keying again brings back whatever the user scrolled away.
        if (atLive == 0) {
            atLive = 1;
            shift(-scrollOffset);
        }
        if (theApp->keyWasDown == 0 && theApp->keyDown == 1) {
            if (theApp->tapeMarkCount > markLimit) clear();
            addMark();
        }
        const double speed = theApp->drawSpeed;
        for (TapeMark* m = head->next; m != head; m = m->next) {
            // The open mark stays pinned to the pen at its right end.
            if (m->open != 1) m->end -= speed;
            m->start -= speed;
        }
    }

    if (theApp->keyWasDown == 1 && theApp->keyDown == 0 && openMark) {
        openMark->open = 0;
        openMark = nullptr;
    }

    shift(static_cast<double>(stepPixels * kit::getMouseWheel(true)));

    if (pageDownWasDown == 0 && pageDownDown == 1) repeatFrame = 0;
    if (pageUpWasDown == 0 && pageUpDown == 1) repeatFrame = 0;
    if (pageDownDown == 1 && repeatFrame % repeatEvery == 0) shift(-static_cast<double>(stepPixels));
    if (pageUpDown == 1 && repeatFrame % repeatEvery == 0) shift(static_cast<double>(stepPixels));

    if (homeWasDown == 0 && homeDown == 1) {
        atLive = 1;
        shift(-scrollOffset);
    }

    ++repeatFrame;
}

void TapeMode::drawMark(const TapeMark& mark) {
    if (mark.end < visibleLeft || mark.start > visibleRight) return;
    const int x1 = static_cast<int>(mark.start);
    const int x2 = static_cast<int>(mark.end);
    const kit::Colour ink = kit::makeColour(0, 0, 0);
    kit::drawLine(x1, lowerRowY, x2, lowerRowY, ink, 1);
    kit::drawLine(x1, upperRowY, x2, upperRowY, ink, 1);
}
