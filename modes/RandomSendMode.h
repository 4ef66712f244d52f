// Random send: a random text laid out as a vertical Morse tape that runs down across
// the reading line at y 450, lighting (and with the demo, sounding) each mark as it
// crosses; the user's keyed marks run down beside it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "core/Assets.h"
#include "core/Millis.h"
#include "modes/ModeFrame.h"
#include "modes/PageKeys.h"
#include "modes/SendTry.h"
#include "modes/TapeMark.h"
#include "morse/MorseCode.h"
#include "morse/Scoring.h"

// One sent dot or dash: its lower and upper edge on the screen (bottom > top).
struct SentMark {
    double bottom = 0.0;
    double top = 0.0;
    bool lit = false;
    int charIndex = -1;  // the character it starts, or -1 for a later element
    bool groupEnd = false;  // the last mark of a group's last character
    // When its lower and upper edge reached the line on the mode's clock (NaN until then).
    double onMs = NAN;
    double offMs = NAN;
};

constexpr double readingLineY = 450.0;

class CharWeights;

// How a text is laid out: the settings it is composed from and the tape's dot length.
struct SendLayout {
    const Settings& settings;
    double dotMs;
    double dotPixels;
    // A new text's characters drawn by these (drill/Weights.h); none: all alike.
    const CharWeights* weights = nullptr;
};

class RandomSendMode {
public:
    // `listener` hears of every try's start and end (none: nobody does); `triesBefore`: the
    // tries random send made before this visit, whose numbers are taken.
    explicit RandomSendMode(TryListener* listener = nullptr, int triesBefore = 0)
        : listener_(listener), try_(triesBefore) {}

    void update(const ModeFrame& frame);
    void draw(bool blind, FontId labelFont) const;

    // A try runs from a new text's play, or from a restart or a new layout of the text, until
    // it runs out, is stopped, restarted or laid out anew, or endTry ends it.

    // Pauses, or resumes; composes a new text first when there is none, and starts its try.
    void playPause(const SendLayout& layout, std::mt19937& random, SideTone& tone);
    // Ends the try and throws the text and the keyed marks away.
    void stop(SideTone& tone);
    // Ends the try now; back to the start of the same text, paused, at this frame's update,
    // where the next try starts.
    void requestRestart(SideTone& tone);
    // Ends the try, lays the text out anew for a drawing speed changed from oldSpeed, and
    // pauses at its start: a new try.
    void rescale(double oldSpeed, double newSpeed, const SendLayout& layout, SideTone& tone);
    // The try in progress ends for a reason outside the mode (the mode left, the program
    // closing). Nothing happens without one.
    void endTry(TryEnd why);

    bool running() const { return running_; }
    bool restartPending() const { return restartPending_; }
    bool hasText() const { return !sent_.empty(); }
    // The try in progress, from its start until it ends; 0 with none.
    int openTry() const { return tryOpen_ ? try_ : 0; }
    const std::vector<SentMark>& sentMarks() const { return sent_; }
    // Newest first.
    const std::deque<TapeMark>& keyedMarks() const { return keyed_; }
    bool hasOpenMark() const { return !keyed_.empty() && keyed_.front().open; }
    double scrollOffset() const { return scrollOffset_; }
    // Where the first mark's lower edge stands at the start of the text.
    double startBottom() const { return startBottom_; }

    // The time the tape has run: the mode's own clock (millis() counted on across its 32-bit
    // wrap) less every while the tape stood still, paused or stalled. Sent and keyed marks
    // are timed on it, so a pause is no part of any mark or gap. It stands while the tape does.
    double tapeMs() const { return tapeTimeOf(clockMs_); }
    // A time of this frame or the one before (millis()) on the tape's time; while the tape
    // stands, a later time is the moment it stopped.
    double onTape(std::int32_t ms) const { return tapeTimeOf(clockMs_ + millis::between(ms, lastNowMs_)); }
    double onTape(double ms) const { return tapeTimeOf(clockMs_ + millis::offset(ms, lastNowMs_)); }
    // This try's keyed marks on the tape's time, oldest first; an open one ends at NaN.
    const std::vector<TimedMark>& keyedTimes() const { return keyedTimes_; }
    // What scoring needs of this try: the characters from `firstChar` on whose marks have all
    // left the line, with those marks, and the keyed marks (closed) that start from keyedFromMs.
    ScoringInput scoringInput(std::size_t firstChar = 0,
                              double keyedFromMs = -std::numeric_limits<double>::infinity()) const;
    // The first character at or after `from` whose last mark left the line after untilMs
    // (or has not yet): the characters before it are due for judging.
    std::size_t dueCharacters(double untilMs, std::size_t from) const;
    std::size_t closedKeyedMarks() const;
    // Where the character's marks start in sentMarks(), character by character.
    const std::vector<std::size_t>& characterStarts() const { return charStarts_; }
    double dotMs() const { return dotMs_; }
    // The text was composed of Latin characters (kana otherwise).
    bool latinText() const { return latinText_; }
    // The live verdicts of the sent characters, in order, shown beside their labels.
    void setVerdicts(std::vector<CharVerdict> verdicts) { verdicts_ = std::move(verdicts); }
    const std::vector<CharVerdict>& verdicts() const { return verdicts_; }

    // The character indices a text is drawn from, in pool order.
    static std::vector<int> poolIndices(const Settings& settings);
    // Composes a new text (speed times playback time characters) above the reading line.
    void generateText(const SendLayout& layout, std::mt19937& random);

private:
    void appendCharacter(const MorseCode& code, double dotPixels);
    void advanceClock(std::int32_t nowMs);
    // A time on the mode's clock as tape time.
    double tapeTimeOf(double clockMs) const;
    // Runs the sent marks on by the time the tape's clock moved; gives how far, in pixels.
    double advanceSentMarks(const ModeFrame& frame);
    // How far the tape's clock moved this frame (ms), and whether it set off afresh.
    struct TapeTick {
        double stepMs;
        bool fresh;
    };
    TapeTick tickTapeClock();
    // The first step after the tape set off: from the frame before, when there was one lately.
    double setOffStepMs() const;
    // This frame's time on the tape's clock.
    double tapeFrameMs() const;
    void anchorAt(double ms) {
        anchored_ = true;
        anchorMs_ = ms;
        framesSinceAnchor_ = 0;
    }
    void scheduleDemo(const ModeFrame& frame, bool fresh);
    // Every pause, scroll, restart and rescale ends the tape's clock and the demo's schedule.
    void dropSchedule() {
        anchored_ = false;
        scheduling_ = false;
    }
    void clearKeyed();
    std::size_t lastMarkOf(std::size_t c) const;
    void shift(double amount, SideTone& tone);
    void moveTextTo(double bottom);
    void updateLit();
    void clearText();
    void startTry();

    std::vector<SentMark> sent_;
    std::vector<std::size_t> charStarts_;  // each character's first mark in sent_
    std::deque<TapeMark> keyed_;
    bool running_ = false;
    bool restartPending_ = false;
    bool atEnd_ = false;
    TryListener* listener_ = nullptr;
    int try_ = 0;  // the last try's number
    bool tryOpen_ = false;
    int groupCount_ = 0;
    PageKeys pageKeys_;
    double nextY_ = 0.0;
    double startBottom_ = 0.0;
    double scrollOffset_ = 0.0;
    double dotMs_ = 60.0;  // the text's dot as laid out
    bool latinText_ = false;

    bool clockSet_ = false;
    std::int32_t lastNowMs_ = 0;
    double clockMs_ = 0.0;
    double previousClockMs_ = NAN;  // the frame before's time on the mode's clock
    double stoodMs_ = 0.0;          // how long the tape has stood still, on the mode's clock
    double lastRunMs_ = NAN;        // the last running frame's time on the tape's clock
    std::vector<TimedMark> keyedTimes_;
    std::vector<CharVerdict> verdicts_;

    // The tape's clock: while the frames keep 60 a second, this frame's time on an ideal
    // 60-a-second grid from the anchor, so the tape steps evenly; a frame off the grid takes
    // its own time, anchoring the grid there. The tape moves by the time this clock moved,
    // so its speed holds at any frame rate.
    bool anchored_ = false;
    double anchorMs_ = 0.0;
    int framesSinceAnchor_ = 0;
    double longestStepMs_ = 0.0;      // the longest step lately, forgotten slowly
    bool scheduling_ = false;         // the demo's spans are being given
    std::size_t nextToSchedule_ = 0;  // the first sent mark not yet given to the tone
};
