// Copy practice: the program sends a text on the audio clock and the user writes down what
// they hear, typing it; Return judges the answer once the text has ended, Escape stops the
// text and judges what was sent so far. The text, its spacing and the typed answer are this
// mode's; what it sends comes from the App (the material, the lesson, the random source).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "drill/CopyAnswer.h"
#include "drill/CopyScore.h"
#include "drill/Farnsworth.h"
#include "drill/Material.h"
#include "modes/ModeFrame.h"
#include "modes/ToneFeed.h"

class CopyMode {
public:
    enum class Phase : std::uint8_t {
        idle,       // no text yet
        playing,    // the text sounds; typing goes into the answer
        answering,  // the text has ended; the answer stays open until Return
        judged,     // the result is shown
    };
    // What the user asked of the App in this frame.
    enum class Request : std::uint8_t { none, newText, nextLesson };

    // The sound of a text starts this long after it is asked for, so its first mark is given
    // to the audio clock ahead of time like every other.
    static constexpr double leadMs = 250.0;
    // A Koch lesson's next one is offered at this share right over a text heard to its end, or
    // over this much of one stopped early.
    static constexpr double passPercent = 90.0;
    static constexpr double passLengthMs = 60000.0;

    // Reads this frame's typing and the mode's keys, and gives the text's marks to the tone a
    // little ahead of their time.
    Request update(const ModeFrame& frame);

    // Return or ▶: judges an answer whose text has ended; asks for a new text (the next lesson
    // when one is offered) when there is none or its result is shown; nothing while it sounds.
    Request enter(std::int32_t nowMs);
    // A new text sounds from `nowMs` + leadMs; whatever was shown or typed before goes.
    void start(DrillText text, const Spacing& spacing, int effectiveCpm, std::int32_t nowMs, SideTone& tone);
    // Escape while the text sounds: the sound stops and the characters whose sound had begun are
    // judged. Afterwards (answering): judges. Judged: closes the result.
    void stop(std::int32_t nowMs, SideTone& tone);
    // The answer is judged now: the characters sent (all of them once the text has ended).
    void judge(std::int32_t nowMs);
    // Sounds one character of the text again (a click on it in the result).
    void soundAgain(std::size_t sentIndex, std::int32_t nowMs, SideTone& tone);
    // Leaving the mode: the sound stops; nothing is judged.
    void leave(SideTone& tone);

    // Whether Return would take the next lesson: a judged Koch text long enough and right
    // enough.
    bool offersNextLesson() const;
    void setKochLesson(std::optional<int> lesson) { kochLesson_ = lesson; }
    std::optional<int> kochLesson() const { return kochLesson_; }

    Phase phase() const { return phase_; }
    bool playing() const { return phase_ == Phase::playing; }
    const DrillText& text() const { return text_; }
    const TextSchedule& schedule() const { return schedule_; }
    const Spacing& spacing() const { return spacing_; }
    int effectiveCpm() const { return effectiveCpm_; }
    const CopyAnswer& answer() const { return answer_; }
    // The result while it is shown (and the judged one until the next text).
    const std::optional<CopyScore>& score() const { return score_; }
    // How far the text has sounded, 0..1 (1 once it has ended).
    double progress(std::int32_t nowMs) const;
    // How long the text sounded: all of it, or up to where it was stopped.
    double playedMs() const { return playedMs_; }
    // The score just judged, once: the App keeps it in the history.
    bool takeJudged() {
        const bool judged = judgedNow_;
        judgedNow_ = false;
        return judged;
    }
    // The first row of the result shown; the result scrolls a row at a time, up to its last.
    int resultRow() const { return resultRow_; }
    void scrollResult(int rows, int lastRow) { resultRow_ = std::clamp(resultRow_ + rows, 0, std::max(0, lastRow)); }
    // The text's start on the millis() clock (its time 0).
    double startMs() const { return startMs_; }
    // The characters sent so far, at `nowMs`: those whose first mark had started.
    std::size_t sentCount(std::int32_t nowMs) const;

private:
    double sinceStart(std::int32_t nowMs) const;

    Phase phase_ = Phase::idle;
    DrillText text_;
    Spacing spacing_;
    int effectiveCpm_ = 0;
    TextSchedule schedule_;
    CopyAnswer answer_;
    std::optional<CopyScore> score_;
    std::optional<int> kochLesson_;
    double startMs_ = 0.0;
    double playedMs_ = 0.0;
    double stoppedAtMs_ = 0.0;  // since the start, until when typing counts as while it played
    ToneFeed feed_;
    bool judgedNow_ = false;
    int resultRow_ = 0;
};
