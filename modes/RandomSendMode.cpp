// The random-send mode: composes a random text, lays out its Morse marks above the
// reading line, runs them down (lighting and, with demo, sounding each one), records
// the user's keyed marks beside them, and handles scrolling, restart and rescaling.
#include "modes/RandomSendMode.h"

#include <cstdlib>

#include "app/App.h"
#include "modes/TapeMark.h"
#include "platform/kit.h"

namespace {

constexpr double bottomEdgeY = 600.0;  // the text has run out once its last mark is past this
constexpr double scrollStep = 50.0;    // pixels per wheel notch or page key step, times drawSpeed
constexpr int repeatEvery = 4;         // frames between repeats of a held page key
constexpr int groupSize = 5;           // characters per group
constexpr int characterGapSlots = 3;
constexpr int groupGapSlots = 7;

// Tape column and character ticks.
constexpr int markLeftX = 293;
constexpr int markRightX = 307;
constexpr int keyedLeftX = 294;
constexpr int keyedRightX = 306;
constexpr int leftTickFromX = 268;
constexpr int leftTickToX = 292;
constexpr int rightTickFromX = 332;
constexpr int rightTickToX = 307;
constexpr int labelX = 267;
constexpr int labelRise = 25;
constexpr int keyedAlpha = 128;

// SentMark list nodes: the only place that news and deletes them.
SentMark* createSentHead() {
    auto* head = new SentMark{};
    head->next = head;
    head->prev = head;
    return head;
}

SentMark* appendSentMark(SentMark* head, double y, int charIndex) {
    auto* mark = new SentMark{y, y, 0, charIndex, head, head->prev};
    head->prev->next = mark;
    head->prev = mark;
    return mark;
}

void destroySentMark(SentMark* mark) {
    mark->prev->next = mark->next;
    mark->next->prev = mark->prev;
    delete mark;
}

int keyHeld(int code) { return kit::isKeyDown(code) == 1 ? 1 : 0; }

// The character indices of the selected pool, in pool order.
std::vector<int> poolIndices() {
    std::vector<int> indices;
    auto addRange = [&indices](int first, int last) {
        for (int i = first; i <= last; ++i) indices.push_back(i);
    };
    if (theApp->englishSet == 1) {
        addRange(0, 25);
        if (theApp->signsOn == 1) addRange(86, 94);
        if (theApp->numbersOn == 1) addRange(76, 85);
    } else {
        addRange(26, 73);
        if (theApp->wiWeOn == 1) addRange(74, 75);
        if (theApp->signsOn == 1) addRange(95, 99);
        if (theApp->numbersOn == 1) addRange(76, 85);
    }
    return indices;
}

}  // namespace

RandomSendMode::RandomSendMode() {
    // Mode 3 keeps a drawing speed of its own; the other modes' one waits here.
    savedDrawSpeed = theApp->drawSpeed;
    theApp->setDrawSpeed(theApp->sendDrawSpeed);
    theApp->previousDrawSpeed = theApp->drawSpeed;
    sentMarks = createSentHead();
    keyedMarks = TapeMark::create(readingLineY, readingLineY, 1);
    // Wheel turns made in another mode are not this tape's to scroll.
    kit::getMouseWheel(true);
}

RandomSendMode::~RandomSendMode() {
    theApp->sendDrawSpeed = theApp->drawSpeed;
    theApp->setDrawSpeed(savedDrawSpeed);  // the mode set still holds us: this rescales
    theApp->previousDrawSpeed = theApp->drawSpeed;
    theApp->toneOn = 0;
    clearKeyedMarks();
    clearSentMarks();
    TapeMark::destroy(keyedMarks);
    destroySentMark(sentMarks);
}

void RandomSendMode::update() {
    pageDownWasDown = pageDownDown;
    pageUpWasDown = pageUpDown;
    homeWasDown = homeDown;
    pageUpDown = keyHeld(kit::key::pageUp);
    pageDownDown = keyHeld(kit::key::pageDown);
    homeDown = keyHeld(kit::key::home);

    const int notches = kit::getMouseWheel(true);
    shift(static_cast<double>(static_cast<int>(scrollStep) * notches) * theApp->drawSpeed);

    if (pageDownWasDown == 0 && pageDownDown == 1) repeatFrame = 0;
    if (pageUpWasDown == 0 && pageUpDown == 1) repeatFrame = 0;
    if (pageDownDown == 1 && repeatFrame % repeatEvery == 0) shift(-scrollStep * theApp->drawSpeed);
    if (pageUpDown == 1 && repeatFrame % repeatEvery == 0) shift(scrollStep * theApp->drawSpeed);
    if (homeWasDown == 0 && homeDown == 1) shift(-scrollOffset);

    if (theApp->sendRestart == 1) {
        theApp->sendRestart = 0;
        theApp->sendRunning = 0;
        theApp->toneOn = 0;
        clearKeyedMarks();
        if (sentMarks->next != sentMarks) {
            const double back = startBottom - sentMarks->next->bottom;
            for (SentMark* m = sentMarks->next; m != sentMarks; m = m->next) {
                m->bottom += back;
                m->top += back;
            }
        }
    }

    // Once the whole text is past the window, play cannot resume it.
    if (sentMarks->prev != sentMarks && sentMarks->prev->top >= bottomEdgeY) {
        theApp->sendRunning = 0;
        theApp->toneOn = 0;
    }

    if (theApp->sendRunning == 1) {
        advanceSentMarks();
        if (theApp->keyWasDown == 0 && theApp->keyDown == 1) addKeyedMark();
        for (TapeMark* m = keyedMarks->next; m != keyedMarks; m = m->next) {
            if (m->open != 1) m->end += theApp->drawSpeed;  // the open mark's top stays on the line
            m->start += theApp->drawSpeed;
        }
    }

    // A release closes the mark even while paused.
    if (theApp->keyWasDown == 1 && theApp->keyDown == 0 && openMark) {
        openMark->open = 0;
        openMark = nullptr;
    }

    ++repeatFrame;
}

void RandomSendMode::advanceSentMarks() {
    for (SentMark* m = sentMarks->next; m != sentMarks; m = m->next) {
        const int wasLit = m->lit;
        m->top += theApp->drawSpeed;
        m->bottom += theApp->drawSpeed;
        if (m->top <= readingLineY && m->bottom >= readingLineY) {
            m->lit = 1;
            if (theApp->demoOn == 1 && wasLit == 0) {
                theApp->toneOn = 1;
                theApp->syncTone();  // start in this frame, not the next
            }
        } else {
            m->lit = 0;
            if (theApp->demoOn == 1 && wasLit == 1) {
                theApp->toneOn = 0;
                if (kit::isSoundPlaying(theApp->toneSound) == 1) kit::stopSound(theApp->toneSound);
            }
        }
    }
}

void RandomSendMode::addKeyedMark() {
    TapeMark* mark = TapeMark::create(readingLineY, readingLineY, 1);
    TapeMark::insertAfter(keyedMarks, mark);
    openMark = mark;
}

void RandomSendMode::shift(double amount) {
    for (TapeMark* m = keyedMarks->next; m != keyedMarks; m = m->next) {
        m->start += amount;
        m->end += amount;
    }
    for (SentMark* m = sentMarks->next; m != sentMarks; m = m->next) {
        m->bottom += amount;
        m->top += amount;
    }
    if (amount != 0.0) {
        scrollOffset += amount;
        theApp->sendRunning = 0;
        theApp->toneOn = 0;
    }
}

void RandomSendMode::generateText() {
    clearSentMarks();
    const int n = theApp->speedCpm * theApp->playMinutes;
    theApp->sendEditable = 0;
    groupCount = 0;
    poolSize = 0;
    // The first mark reaches the reading line one second after the start.
    nextY = readingLineY - theApp->dotPixels * 1000.0 / theApp->dotMs;

    const std::vector<int> indices = poolIndices();
    poolSize = static_cast<int>(indices.size());
    pool.assign(indices.size(), MorseCode{});
    for (std::size_t i = 0; i < indices.size(); ++i) fillCode(pool[i], indices[i]);

    for (int i = 0; i < n; ++i) appendRandomCharacter();

    std::vector<MorseCode>().swap(pool);
    poolSize = 0;
    if (sentMarks->next != sentMarks) startBottom = sentMarks->next->bottom;
}

void RandomSendMode::appendRandomCharacter() {
    const MorseCode& code = pool[static_cast<std::size_t>(std::rand() % poolSize)];
    const double dot = theApp->dotPixels;
    for (int i = 0; i < code.elementCount; ++i) {
        if (code.elements[static_cast<std::size_t>(i)] == 0) {
            nextY -= dot;
            continue;
        }
        SentMark* mark = appendSentMark(sentMarks, nextY, i == 0 ? code.charIndex : -1);
        ++markCount;
        // One mark spans the whole run of 1 slots: a dot or a dash.
        for (; i < code.elementCount && code.elements[static_cast<std::size_t>(i)] == 1; ++i) {
            mark->top -= dot;
            nextY = mark->top;
        }
        --i;
    }
    ++groupCount;
    if (groupCount >= groupSize) {
        groupCount = 0;
        nextY -= groupGapSlots * dot;
    } else {
        nextY -= characterGapSlots * dot;
    }
}

void RandomSendMode::rescale() {
    theApp->sendRestart = 0;
    theApp->sendRunning = 0;
    theApp->toneOn = 0;
    clearKeyedMarks();
    nextY = readingLineY - theApp->dotPixels * 1000.0 / theApp->dotMs;
    if (markCount == 0) return;

    // Lay the text out anew from its start, every length and gap scaled.
    const double ratio = theApp->drawSpeed / theApp->previousDrawSpeed;
    double oldTop = 0.0;
    double newTop = 0.0;
    for (SentMark* m = sentMarks->next; m != sentMarks; m = m->next) {
        const double length = (m->bottom - m->top) * ratio;
        const double bottom = m == sentMarks->next ? nextY : newTop - (oldTop - m->bottom) * ratio;
        oldTop = m->top;
        m->bottom = bottom;
        m->top = bottom - length;
        newTop = m->top;
    }
    startBottom = nextY;
}

void RandomSendMode::clearSentMarks() {
    while (sentMarks->next != sentMarks) destroySentMark(sentMarks->next);
    markCount = 0;
    theApp->sendEditable = 1;
}

void RandomSendMode::clearKeyedMarks() {
    TapeMark::clearList(keyedMarks);
    openMark = nullptr;
}

void RandomSendMode::drawSentMark(const SentMark& mark) {
    if (mark.bottom < 0.0 || mark.top > bottomEdgeY) return;
    const int top = static_cast<int>(mark.top);
    const int bottom = static_cast<int>(mark.bottom);
    const kit::Colour black = kit::makeColour(0, 0, 0);
    if (theApp->blindOn == 0) {
        const kit::Colour outline = mark.lit == 1 ? kit::makeColour(0, 255, 0) : black;
        kit::drawBox(markLeftX, top, markRightX, bottom, outline, false);
    }
    if (mark.charIndex >= 0) {
        const int y = bottom - 1;
        kit::drawLine(leftTickFromX, y, leftTickToX, y, black, 1);
        kit::drawLine(rightTickFromX, y, rightTickToX, y, black, 1);
        kit::drawText(labelX, bottom - labelRise, characterLabel(mark.charIndex), theApp->black,
                      theApp->labelFont, 0);
    }
}

void RandomSendMode::drawKeyedMarks() {
    const kit::Colour black = kit::makeColour(0, 0, 0);
    for (TapeMark* m = keyedMarks->next; m != keyedMarks; m = m->next) {
        if (m->start < 0.0 || m->end > bottomEdgeY) continue;
        kit::setBlendMode(kit::blendAlpha, keyedAlpha);
        kit::drawBox(keyedLeftX, static_cast<int>(m->end), keyedRightX, static_cast<int>(m->start), black,
                     true);
        kit::setBlendMode(kit::blendNone, keyedAlpha);
    }
}
