// Random send: composing the text, running it down, lighting and sounding marks,
// keyed marks, scrolling, restart, stop and rescaling.
#include "modes/RandomSendMode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "drill/Weights.h"
#include "input/KeyBindings.h"
#include "morse/MorseCode.h"
#include "platform/kit.h"

namespace {

constexpr double bottomEdgeY = 600.0;  // the text has run out once its last mark is past this
constexpr double scrollStep = 50.0;    // pixels per wheel notch or page key step, times the drawing speed
constexpr int groupSize = 5;           // characters per group
constexpr int characterGapSlots = 3;
constexpr int groupGapSlots = 7;
constexpr double leadInMs = 1000.0;  // the first mark reaches the line this long after play
constexpr double frameMs = 1000.0 / framesPerSecond;
constexpr double scheduleAheadMs = 2.0 * frameMs;  // marks reaching the line before then are given
constexpr double driftMs = 2.0;       // frames further off the grid than the clock's rounding re-anchor it
constexpr double stallMs = 250.0;     // this far off, the tape stood: it and the schedule start again
constexpr double forgetPerMs = 0.01;  // a long step is forgotten at 10 ms a second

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
constexpr std::uint8_t keyedAlpha = 128;

constexpr kit::Colour litGreen = 0x00FF00;
constexpr kit::Colour rightGreen = 0x008A2E;  // dark enough to read on the white paper
constexpr kit::Colour wrongRed = 0xC8102E;
constexpr int verdictX = 240;

double firstBottom(const SendLayout& layout) {
    return readingLineY - layout.dotPixels * leadInMs / layout.dotMs;
}

bool onLine(const SentMark& m) { return m.top <= readingLineY && m.bottom >= readingLineY; }

}  // namespace

std::vector<int> RandomSendMode::poolIndices(const Settings& settings) {
    std::vector<int> indices;
    auto addRange = [&indices](int first, int last) {
        for (int i = first; i <= last; ++i) indices.push_back(i);
    };
    if (settings.latin) {
        addRange(0, 25);
        if (settings.signs) addRange(86, 94);
        if (settings.numbers) addRange(76, 85);
    } else {
        addRange(26, 73);
        if (settings.wiWe) addRange(74, 75);
        if (settings.signs) addRange(95, 99);
        if (settings.numbers) addRange(76, 85);
    }
    return indices;
}

void RandomSendMode::advanceClock(std::int32_t nowMs) {
    previousClockMs_ = clockSet_ ? clockMs_ : NAN;
    clockMs_ = clockSet_ ? clockMs_ + millis::between(nowMs, lastNowMs_) : nowMs;
    clockSet_ = true;
    lastNowMs_ = nowMs;
}

double RandomSendMode::tapeTimeOf(double clockMs) const {
    if (!running_ && !std::isnan(lastRunMs_)) clockMs = std::min(clockMs, lastRunMs_);
    return clockMs - stoodMs_;
}

void RandomSendMode::update(const ModeFrame& frame) {
    advanceClock(frame.nowMs);
    const FrameInput& in = frame.input;
    const double step = scrollStep * frame.drawSpeed;

    shift(static_cast<double>(static_cast<int>(scrollStep) * in.wheelNotches()) * frame.drawSpeed,
          frame.tone);
    const PageKeys::Steps page = pageKeys_.read(in, KeyContext::randomSend);
    if (page.on) shift(-step, frame.tone);
    if (page.back) shift(step, frame.tone);
    if (page.home) shift(-scrollOffset_, frame.tone);

    if (restartPending_) {
        restartPending_ = false;
        running_ = false;
        dropSchedule();
        frame.tone.silence();
        clearKeyed();
        moveTextTo(startBottom_);
        if (hasText()) startTry();  // the same text from its start: a new try at it
    }

    // Once the whole text is past the window, play cannot resume it. The tone is cut
    // once, as the end is reached; a key pressed afterwards sounds as long as it is held.
    const bool atEnd = !sent_.empty() && sent_.back().top >= bottomEdgeY;
    if (atEnd) {
        const bool played = running_;  // to its end, not scrolled there
        running_ = false;
        dropSchedule();
        if (!atEnd_) frame.tone.silence();
        if (played) endTry(TryEnd::ranOut);
    }
    atEnd_ = atEnd;

    if (running_) {
        const double moved = advanceSentMarks(frame);
        if (frame.keyPressed) keyed_.push_front(TapeMark{readingLineY, readingLineY, true, frame.keyDownMs});
        for (TapeMark& m : keyed_) {
            if (!m.open) m.end += moved;  // the open mark's top stays on the line
            m.start += moved;
        }
    }

    // A release closes the mark even while paused.
    if (frame.keyReleased && hasOpenMark()) keyed_.front().open = false;
    // What is scored takes the keying edge by edge, at its events' times: a tap within one
    // frame, or a gap shorter than one, keeps its own length, as the decoder reads it.
    for (const KeyEdge& edge : frame.keyEdges) {
        if (edge.down) {
            if (running_) keyedTimes_.push_back(TimedMark{onTape(edge.timeMs), NAN});
        } else if (!keyedTimes_.empty() && std::isnan(keyedTimes_.back().endMs)) {
            // A release from before the open mark's press was the mark before's.
            const double up = onTape(edge.timeMs);
            if (up >= keyedTimes_.back().startMs) keyedTimes_.back().endMs = up;
        }
    }
}

double RandomSendMode::advanceSentMarks(const ModeFrame& frame) {
    const TapeTick tick = tickTapeClock();
    const double frameTime = tapeFrameMs();
    // The tape set off again (a resume, or after a stall): it stood from its last step until
    // this one began, and that while is no part of the try's time.
    if (tick.fresh && !std::isnan(lastRunMs_))
        stoodMs_ += std::max(0.0, frameTime - tick.stepMs - lastRunMs_);
    lastRunMs_ = frameTime;
    longestStepMs_ = std::max(tick.stepMs, longestStepMs_ - forgetPerMs * tick.stepMs);
    const double tapeTime = frameTime - stoodMs_;
    const double pixelsPerMs = frame.drawSpeed / frameMs;
    // A whole frame on the grid moves exactly drawSpeed.
    const double moved = frame.drawSpeed * (tick.stepMs / frameMs);
    for (SentMark& m : sent_) {
        m.top += moved;
        m.bottom += moved;
        m.lit = onLine(m);
        // Each edge reached the line part of the way through this frame's step.
        if (std::isnan(m.onMs) && m.bottom >= readingLineY)
            m.onMs = tapeTime - (m.bottom - readingLineY) / pixelsPerMs;
        if (std::isnan(m.offMs) && m.top >= readingLineY)
            m.offMs = tapeTime - (m.top - readingLineY) / pixelsPerMs;
    }
    if (frame.demoOn) {
        scheduleDemo(frame, tick.fresh);
    } else {
        scheduling_ = false;  // turned on later, it starts afresh from the line
    }
    return moved;
}

double RandomSendMode::tapeFrameMs() const { return anchorMs_ + framesSinceAnchor_ * frameMs; }

RandomSendMode::TapeTick RandomSendMode::tickTapeClock() {
    const double now = clockMs_;
    if (anchored_) {
        const double last = tapeFrameMs();
        ++framesSinceAnchor_;
        const double drift = now - tapeFrameMs();
        if (std::abs(drift) <= driftMs) return {frameMs, false};
        // A busy machine's late frame (or an early one) takes its own time, and the tape moves
        // on by what passed. Off by a real stall, or on a clock that stepped back, the tape
        // stood: it sets off again from where it was.
        if (drift <= stallMs && now >= last) {
            anchorAt(now);
            return {now - last, false};
        }
    }
    anchorAt(now);
    return {setOffStepMs(), true};
}

// Set off, the tape has run since the frame before (a frame's step on the grid): at any frame
// rate the first step is the time between frames. Without a frame lately, one step.
double RandomSendMode::setOffStepMs() const {
    const double since = clockMs_ - previousClockMs_;  // NaN without a frame before
    if (!(since > 0.0 && since <= stallMs)) return frameMs;
    return std::abs(since - frameMs) <= driftMs ? frameMs : since;
}

// The tape stands where it is at this frame's time on the tape's clock and runs drawSpeed
// pixels a sixtieth of a second, so each mark's time on the line follows from its edges:
// exactly its slots times dotMs. A mark on the line when the tape set off (a resume) or
// jumped on (a late frame) sounds its rest from that moment. Marks are given a frame more
// than the longest step lately ahead, so a late frame finds the marks it runs past given.
void RandomSendMode::scheduleDemo(const ModeFrame& frame, bool fresh) {
    // After a stall the spans given no longer match the tape: start again from the line.
    if (fresh && scheduling_) frame.tone.cancelDemo();
    if (fresh || !scheduling_) {
        scheduling_ = true;
        nextToSchedule_ = 0;
        while (nextToSchedule_ < sent_.size() && sent_[nextToSchedule_].top > readingLineY) ++nextToSchedule_;
    }
    const double frameTime = tapeFrameMs();
    const double pixelsPerMs = frame.drawSpeed / frameMs;
    const double aheadMs = std::max(scheduleAheadMs, longestStepMs_ + frameMs);
    for (; nextToSchedule_ < sent_.size(); ++nextToSchedule_) {
        const SentMark& m = sent_[nextToSchedule_];
        const double start = frameTime + (readingLineY - m.bottom) / pixelsPerMs;
        if (start >= frameTime + aheadMs) break;
        const double end = frameTime + (readingLineY - m.top) / pixelsPerMs;
        const double from = std::max(start, frameTime);
        if (end > from) frame.tone.scheduleDemo(from, end - from);
    }
}

// After the tape was moved by hand: lit marks follow, and edges moved back above the line
// reach it again later. Edges moved on past the line were never sent: they are timed where
// the tape stands, so the try's marks stay in order and no keying is taken to answer them.
void RandomSendMode::updateLit() {
    const double now = tapeMs();
    for (SentMark& m : sent_) {
        m.lit = onLine(m);
        if (m.bottom < readingLineY) {
            m.onMs = NAN;
        } else if (std::isnan(m.onMs)) {
            m.onMs = now;
        }
        if (m.top < readingLineY) {
            m.offMs = NAN;
        } else if (std::isnan(m.offMs)) {
            m.offMs = now;
        }
    }
}

void RandomSendMode::clearKeyed() {
    keyed_.clear();
    keyedTimes_.clear();
    verdicts_.clear();
}

std::size_t RandomSendMode::lastMarkOf(std::size_t c) const {
    return (c + 1 < charStarts_.size() ? charStarts_[c + 1] : sent_.size()) - 1;
}

std::size_t RandomSendMode::dueCharacters(double untilMs, std::size_t from) const {
    std::size_t c = std::min(from, charStarts_.size());
    while (c < charStarts_.size() && sent_[lastMarkOf(c)].offMs <= untilMs) ++c;  // NaN: not yet
    return c;
}

std::size_t RandomSendMode::closedKeyedMarks() const {
    return keyedTimes_.size() - (!keyedTimes_.empty() && std::isnan(keyedTimes_.back().endMs) ? 1 : 0);
}

ScoringInput RandomSendMode::scoringInput(std::size_t firstChar, double keyedFromMs) const {
    ScoringInput in;
    in.dotMs = dotMs_;
    // The characters whose marks have all left the line, in order.
    for (std::size_t c = firstChar; c < charStarts_.size(); ++c) {
        const std::size_t last = lastMarkOf(c);
        if (std::isnan(sent_[last].offMs)) break;
        const int first = static_cast<int>(in.sentMarks.size());
        for (std::size_t i = charStarts_[c]; i <= last; ++i)
            in.sentMarks.push_back(TimedMark{sent_[i].onMs, sent_[i].offMs});
        in.sentChars.push_back(SentCharacter{characterLabel(sent_[charStarts_[c]].charIndex), first,
                                             static_cast<int>(last - charStarts_[c] + 1), sent_[last].groupEnd});
    }
    const auto from = std::lower_bound(keyedTimes_.begin(), keyedTimes_.end(), keyedFromMs,
                                       [](const TimedMark& k, double ms) { return k.startMs < ms; });
    std::copy_if(from, keyedTimes_.end(), std::back_inserter(in.keyedMarks),
                 [](const TimedMark& k) { return !std::isnan(k.endMs); });
    return in;
}

void RandomSendMode::shift(double amount, SideTone& tone) {
    for (TapeMark& m : keyed_) {
        m.start += amount;
        m.end += amount;
    }
    for (SentMark& m : sent_) {
        m.bottom += amount;
        m.top += amount;
    }
    if (amount != 0.0) {
        scrollOffset_ += amount;
        running_ = false;
        dropSchedule();
        tone.silence();
        updateLit();
    }
}

// Moves the whole text so that its first mark's lower edge stands at `bottom`: a new
// layout, so the scroll offset starts afresh.
void RandomSendMode::moveTextTo(double bottom) {
    if (!sent_.empty()) {
        const double back = bottom - sent_.front().bottom;
        for (SentMark& m : sent_) {
            m.bottom += back;
            m.top += back;
        }
    }
    scrollOffset_ = 0.0;
    updateLit();
}

void RandomSendMode::clearText() {
    sent_.clear();
    charStarts_.clear();
    scrollOffset_ = 0.0;
    atEnd_ = false;
}

void RandomSendMode::playPause(const SendLayout& layout, std::mt19937& random, SideTone& tone) {
    dropSchedule();
    if (running_) {
        running_ = false;
    } else {
        running_ = true;
        if (sent_.empty()) {
            generateText(layout, random);
            startTry();
        }
    }
    tone.silence();
}

void RandomSendMode::stop(SideTone& tone) {
    endTry(TryEnd::stopped);
    running_ = false;
    dropSchedule();
    tone.silence();
    clearKeyed();
    clearText();
}

void RandomSendMode::requestRestart(SideTone& tone) {
    endTry(TryEnd::restarted);
    restartPending_ = true;
    running_ = false;
    dropSchedule();
    tone.silence();
}

void RandomSendMode::startTry() {
    ++try_;
    tryOpen_ = true;
    if (listener_) listener_->tryStarted(*this, try_);
}

void RandomSendMode::endTry(TryEnd why) {
    if (!tryOpen_) return;
    tryOpen_ = false;
    if (listener_) listener_->tryEnded(*this, try_, why);
}

void RandomSendMode::generateText(const SendLayout& layout, std::mt19937& random) {
    clearText();
    clearKeyed();
    dotMs_ = layout.dotMs;
    latinText_ = layout.settings.latin;
    groupCount_ = 0;
    nextY_ = firstBottom(layout);

    // Each character's code is looked up once per text, not once per draw.
    const std::vector<int> indices = poolIndices(layout.settings);
    std::vector<MorseCode> pool(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) fillCode(pool[i], indices[i]);
    // pickIndex, not a standard distribution: the same seed gives the same text everywhere;
    // weights not all even over the pool draw the characters missed lately more often.
    const int n = layout.settings.speedCpm * layout.settings.playMinutes;
    for (int i = 0; i < n; ++i)
        appendCharacter(pool[pickCharacter(random, indices, layout.weights)], layout.dotPixels);

    if (!sent_.empty()) startBottom_ = sent_.front().bottom;
    for (std::size_t i = 0; i < sent_.size(); ++i)
        if (sent_[i].charIndex >= 0) charStarts_.push_back(i);
}

void RandomSendMode::appendCharacter(const MorseCode& code, double dot) {
    for (int i = 0; i < code.elementCount; ++i) {
        if (code.elements[static_cast<std::size_t>(i)] == 0) {
            nextY_ -= dot;
            continue;
        }
        SentMark mark{nextY_, nextY_, false, i == 0 ? code.charIndex : -1};
        // One mark spans the whole run of 1 slots: a dot or a dash.
        for (; i < code.elementCount && code.elements[static_cast<std::size_t>(i)] == 1; ++i) {
            mark.top -= dot;
            nextY_ = mark.top;
        }
        --i;
        sent_.push_back(mark);
    }
    ++groupCount_;
    if (groupCount_ >= groupSize) {
        groupCount_ = 0;
        if (!sent_.empty()) sent_.back().groupEnd = true;
        nextY_ -= groupGapSlots * dot;
    } else {
        nextY_ -= characterGapSlots * dot;
    }
}

void RandomSendMode::rescale(double oldSpeed, double newSpeed, const SendLayout& layout, SideTone& tone) {
    endTry(TryEnd::laidOutAnew);  // judged on the layout it was keyed to
    restartPending_ = false;
    running_ = false;
    dropSchedule();
    tone.silence();
    clearKeyed();
    nextY_ = firstBottom(layout);
    dotMs_ = layout.dotMs;
    if (sent_.empty()) return;

    // Lay the text out anew from its start, every length and gap scaled.
    const double ratio = newSpeed / oldSpeed;
    double oldTop = 0.0;
    double newTop = 0.0;
    for (std::size_t i = 0; i < sent_.size(); ++i) {
        SentMark& m = sent_[i];
        const double length = (m.bottom - m.top) * ratio;
        const double bottom = i == 0 ? nextY_ : newTop - (oldTop - m.bottom) * ratio;
        oldTop = m.top;
        m.bottom = bottom;
        m.top = bottom - length;
        newTop = m.top;
    }
    startBottom_ = nextY_;
    scrollOffset_ = 0.0;
    updateLit();
    startTry();  // back at its start: a new try
}

void RandomSendMode::draw(bool blind, FontId labelFont) const {
    std::size_t charNo = 0;
    // At a fast speed the characters come closer together than a label is tall: a label
    // that would overlap the last one drawn is left out, so the ones shown stay readable.
    std::optional<int> lastLabelY;
    for (const SentMark& mark : sent_) {
        const std::size_t thisChar = charNo;
        if (mark.charIndex >= 0) ++charNo;
        if (mark.bottom < 0.0 || mark.top > bottomEdgeY) continue;
        const int top = static_cast<int>(mark.top);
        const int bottom = static_cast<int>(mark.bottom);
        if (!blind) kit::drawBox(markLeftX, top, markRightX, bottom, mark.lit ? litGreen : black, false);
        if (mark.charIndex >= 0) {
            const int y = bottom - 1;
            kit::drawLine(leftTickFromX, y, leftTickToX, y, black, 1);
            kit::drawLine(rightTickFromX, y, rightTickToX, y, black, 1);
            const int labelY = bottom - labelRise;
            if (lastLabelY && std::abs(labelY - *lastLabelY) < labelFontSize) continue;
            lastLabelY = labelY;
            // Judged, a label turns green or red and gets a tick or a cross: not colour alone.
            const std::optional<CharVerdict> verdict =
                thisChar < verdicts_.size() ? std::optional(verdicts_[thisChar]) : std::nullopt;
            const bool right = verdict == CharVerdict::right;
            const kit::Colour colour = !verdict ? black : right ? rightGreen : wrongRed;
            kit::drawText(labelX, labelY, characterLabel(mark.charIndex), colour, labelFont.handle);
            if (verdict) kit::drawText(verdictX, labelY, right ? "✓" : "×", colour, labelFont.handle);
        }
    }
    for (const TapeMark& m : keyed_) {
        if (m.start < 0.0 || m.end > bottomEdgeY) continue;
        kit::setBlendMode(kit::Blend::alpha, keyedAlpha);
        kit::drawBox(keyedLeftX, static_cast<int>(m.end), keyedRightX, static_cast<int>(m.start), black,
                     true);
        kit::setBlendMode(kit::Blend::none, keyedAlpha);
    }
    const int lineY = static_cast<int>(readingLineY);
    kit::drawLine(0, lineY, practiceAreaWidth, lineY, black, 1);
}
