// The tape: running while the user keys, one mark per press, scrolling and clearing.
#include "modes/TapeMode.h"

#include "core/Assets.h"
#include "core/Millis.h"
#include "input/Keymap.h"
#include "platform/kit.h"

namespace {

constexpr double penX = 590.0;
constexpr int liveWindowMs = 1000;
constexpr int stopBackMs = 1001;  // one past the live window: the tape stands still
constexpr int stepPixels = 50;    // per wheel notch and per Page Up/Down step
constexpr int upperRowY = 299;
constexpr int lowerRowY = 300;
constexpr double visibleLeft = 0.0;
constexpr double visibleRight = 600.0;
constexpr int penTickX = 589;
constexpr int penTickTop = 289;
constexpr int penTickBottom = 298;

}  // namespace

TapeMode::TapeMode(std::int32_t nowMs) {
    lastKeyingMs_ = nowMs;
    nowMs_ = millis::add(nowMs, stopBackMs);  // the first update reads the clock afresh
}

void TapeMode::shift(double amount) {
    for (TapeMark& m : marks_) {
        m.start += amount;
        m.end += amount;
    }
    if (amount != 0.0) {
        lastKeyingMs_ = millis::add(nowMs_, -stopBackMs);
        scrollOffset_ += amount;
        atLive_ = false;
    }
}

void TapeMode::clear() { marks_.clear(); }

void TapeMode::update(const ModeFrame& frame) {
    const FrameInput& in = frame.input;
    nowMs_ = frame.nowMs;

    if (commandHeld(in, KeyContext::tape, KeyCommand::clearTape)) {
        clear();
        scrollOffset_ = 0.0;
        atLive_ = true;
    }

    // A press counts even when it already ended between frames.
    if (frame.keyHeld) lastKeyingMs_ = nowMs_;

    if (millis::between(nowMs_, lastKeyingMs_) <= liveWindowMs) {
        // Keying again brings back whatever the user scrolled away.
        if (!atLive_) {
            atLive_ = true;
            shift(-scrollOffset_);
        }
        if (frame.keyPressed) {
            if (marks_.size() >= markLimit) clear();
            marks_.push_front(TapeMark{penX, penX, true, frame.keyDownMs});
        }
        for (TapeMark& m : marks_) {
            // The open mark stays pinned to the pen at its right end.
            if (!m.open) m.end -= frame.drawSpeed;
            m.start -= frame.drawSpeed;
        }
    }

    if (frame.keyReleased && hasOpenMark()) marks_.front().open = false;

    shift(static_cast<double>(stepPixels * in.wheelNotches()));

    const PageKeys::Steps page = pageKeys_.read(in, KeyContext::tape);
    if (page.on) shift(-static_cast<double>(stepPixels));
    if (page.back) shift(static_cast<double>(stepPixels));
    if (page.home) {
        atLive_ = true;
        shift(-scrollOffset_);
    }
}

void TapeMode::draw() const {
    kit::drawLine(penTickX, penTickBottom, penTickX, penTickTop, black, 1);
    for (const TapeMark& mark : marks_) {
        if (mark.end < visibleLeft || mark.start > visibleRight) continue;
        const int x1 = static_cast<int>(mark.start);
        const int x2 = static_cast<int>(mark.end);
        kit::drawLine(x1, lowerRowY, x2, lowerRowY, black, 1);
        kit::drawLine(x1, upperRowY, x2, upperRowY, black, 1);
    }
}
