// CopyMode: the text's marks given to the tone as their time nears, the typing taken
// into the answer with its times, and the keys that start, stop and judge.
#include "modes/CopyMode.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Millis.h"
#include "input/Keymap.h"

// The text's own clock: 0 is startMs_, which start() sets leadMs after the call, so the value is
// negative during the lead.
double CopyMode::sinceStart(std::int32_t nowMs) const { return millis::offset(nowMs, startMs_); }

std::size_t CopyMode::sentCount(std::int32_t nowMs) const {
    // Once the text has ended or been judged, every character counts as sent; only while it plays
    // does the count depend on the time.
    if (phase_ != Phase::playing) return schedule_.characters.size();
    const double t = sinceStart(nowMs);
    const auto& chars = schedule_.characters;
    // Counts characters whose start is strictly before t, so during the lead (t below 0) the count
    // is 0.
    return static_cast<std::size_t>(
        std::ranges::count_if(chars, [t](const PlayedCharacter& c) { return c.startMs < t; }));
}

double CopyMode::progress(std::int32_t nowMs) const {
    if (phase_ == Phase::idle) return 0.0;
    // Answering and judged both read as full; a zero-length schedule also returns 1 rather than
    // dividing by zero.
    if (phase_ != Phase::playing || schedule_.lengthMs <= 0.0) return 1.0;
    return std::clamp(sinceStart(nowMs) / schedule_.lengthMs, 0.0, 1.0);
}

// Resets the answer, score and result scroll before the new text plays, so nothing from the
// previous text carries over.
void CopyMode::start(DrillText text, const Spacing& spacing, int effectiveCpm, std::int32_t nowMs,
                     SideTone& tone) {
    tone.cancelDemo();
    text_ = std::move(text);
    spacing_ = spacing;
    effectiveCpm_ = effectiveCpm;
    schedule_ = scheduleText(text_, spacing_);
    answer_ = CopyAnswer(text_.alphabet);
    score_.reset();
    judgedNow_ = false;
    resultRow_ = 0;
    // For example, a call at nowMs 1000 puts the text's time 0 at 1250.
    startMs_ = static_cast<double>(nowMs) + leadMs;
    playedMs_ = 0.0;
    stoppedAtMs_ = 0.0;
    // The feed is restarted on the new start before its first give, so the marks due in the lead
    // are given ahead of their time.
    feed_.restart(startMs_);
    phase_ = Phase::playing;
    feed_.give(schedule_.marks, nowMs, tone);
}

CopyMode::Request CopyMode::update(const ModeFrame& frame) {
    const FrameInput& in = frame.input;
    if (phase_ == Phase::playing) {
        feed_.give(schedule_.marks, frame.nowMs, frame.tone);
        // The switch to answering happens in the first frame at or past the schedule's length;
        // from then on playedMs_ is the whole text.
        if (sinceStart(frame.nowMs) >= schedule_.lengthMs) {
            phase_ = Phase::answering;
            playedMs_ = schedule_.lengthMs;
            // The last character can only be typed after its sound: a word gap's grace, so
            // it is timed as the others are.
            stoppedAtMs_ = schedule_.lengthMs + spacing_.wordGapMs;
        }
    }
    // Typing is taken only while the text plays or the answer is open; once judged, keystrokes no
    // longer change the answer.
    const bool open = phase_ == Phase::playing || phase_ == Phase::answering;
    if (open) {
        // Each keystroke is stamped with its own event time on the text's clock, not with the
        // frame's time.
        for (const kit::TextEvent& typed : in.texts()) answer_.type(typed.text, sinceStart(typed.timeMs));
        if (commandPressed(in, KeyContext::copy, KeyCommand::eraseTyped)) answer_.backspace();
    }
    // Stop is checked before Return, so a frame with both only stops.
    if (commandPressed(in, KeyContext::copy, KeyCommand::stop)) {
        stop(frame.nowMs, frame.tone);
        return Request::none;
    }
    if (!commandPressed(in, KeyContext::copy, KeyCommand::copyEnter)) return Request::none;
    return enter(frame.nowMs);
}

CopyMode::Request CopyMode::enter(std::int32_t nowMs) {
    switch (phase_) {
        case Phase::playing:
            return Request::none;  // the answer is judged once the text is over (or stopped)
        case Phase::answering:
            judge(nowMs);
            return Request::none;
        case Phase::idle:
            return Request::newText;
        case Phase::judged:
            return offersNextLesson() ? Request::nextLesson : Request::newText;
    }
    return Request::none;
}

void CopyMode::stop(std::int32_t nowMs, SideTone& tone) {
    switch (phase_) {
        case Phase::playing:
            tone.cancelDemo();
            // Clamping makes a stop during the lead count as 0 ms played, and a late stop no more
            // than the text's length.
            stoppedAtMs_ = playedMs_ = std::clamp(sinceStart(nowMs), 0.0, schedule_.lengthMs);
            judge(nowMs);
            break;
        case Phase::answering:
            judge(nowMs);
            break;
        case Phase::judged:
            phase_ = Phase::idle;
            break;
        case Phase::idle:
            break;
    }
}

void CopyMode::judge(std::int32_t nowMs) {
    if (phase_ != Phase::playing && phase_ != Phase::answering) return;
    // stop() calls this while the phase is still playing, so a stopped text is judged only on the
    // characters whose sound had begun.
    const std::size_t sent = phase_ == Phase::playing ? sentCount(nowMs) : schedule_.characters.size();
    answer_.finish();
    const std::vector<PlayedCharacter> chars(schedule_.characters.begin(),
                                             schedule_.characters.begin() + static_cast<std::ptrdiff_t>(sent));
    score_ = scoreCopy(chars, answer_.characters(), stoppedAtMs_);
    phase_ = Phase::judged;
    judgedNow_ = true;
}

void CopyMode::soundAgain(std::size_t sentIndex, std::int32_t nowMs, SideTone& tone) {
    // Only a shown result can be replayed, and an index past the schedule does nothing.
    if (phase_ != Phase::judged || sentIndex >= schedule_.characters.size()) return;
    const TextSchedule one = scheduleCharacter(schedule_.characters[sentIndex].charIndex, spacing_);
    tone.cancelDemo();
    // A few marks at most: all given at once, a little ahead.
    const double at = static_cast<double>(nowMs) + leadMs / 2.0;
    for (const ToneSpan& mark : one.marks) tone.scheduleDemo(at + mark.startMs, mark.lengthMs);
}

void CopyMode::leave(SideTone& tone) {
    // Only a playing text has marks queued on the tone.
    if (phase_ == Phase::playing) tone.cancelDemo();
}

bool CopyMode::offersNextLesson() const {
    // With a score of 8 right out of 10 (80%), no next lesson is offered, whatever the play time.
    return kochLesson_ && phase_ == Phase::judged && score_ && score_->charsTotal > 0 &&
           score_->percentRight() >= passPercent &&
           // The play-time row gives a minute at least: a text heard to its end counts whole.
           (playedMs_ >= schedule_.lengthMs || playedMs_ >= passLengthMs);
}
