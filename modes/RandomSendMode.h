// Random send: a random text laid out as a vertical Morse tape that runs down across
// the reading line at y 450, lighting (and with the demo, sounding) each mark as it
// crosses; the user's keyed marks run down beside it.
#pragma once

#include <cstddef>
#include <deque>
#include <random>
#include <vector>

#include "core/Assets.h"
#include "modes/ModeFrame.h"
#include "modes/TapeMark.h"
#include "morse/MorseCode.h"

// One sent dot or dash: its lower and upper edge on the screen (bottom > top).
struct SentMark {
    double bottom = 0.0;
    double top = 0.0;
    bool lit = false;
    int charIndex = -1;  // the character it starts, or -1 for a later element
};

constexpr double readingLineY = 450.0;

// How a text is laid out: the settings it is composed from and the tape's dot length.
struct SendLayout {
    const Settings& settings;
    double dotMs;
    double dotPixels;
};

class RandomSendMode {
public:
    void update(const ModeFrame& frame);
    void draw(bool blind, FontId labelFont) const;

    // Pauses, or resumes; composes a new text first when there is none.
    void playPause(const SendLayout& layout, std::mt19937& random, SideTone& tone);
    // Throws the text and the keyed marks away.
    void stop(SideTone& tone);
    // Back to the start of the same text, paused, at this frame's update.
    void requestRestart(SideTone& tone);
    // Lays the text out anew for a drawing speed changed from oldSpeed, and pauses at its start.
    void rescale(double oldSpeed, double newSpeed, const SendLayout& layout, SideTone& tone);

    bool running() const { return running_; }
    bool restartPending() const { return restartPending_; }
    bool hasText() const { return !sent_.empty(); }
    // Goes up with every new text and every restart from a text's start: one try each.
    int attempt() const { return attempt_; }
    // This try was played to its end (not scrolled or laid out there).
    bool ranOut() const { return ranOut_; }
    const std::vector<SentMark>& sentMarks() const { return sent_; }
    // Newest first.
    const std::deque<TapeMark>& keyedMarks() const { return keyed_; }
    bool hasOpenMark() const { return !keyed_.empty() && keyed_.front().open; }
    double scrollOffset() const { return scrollOffset_; }
    // Where the first mark's lower edge stands at the start of the text.
    double startBottom() const { return startBottom_; }

    // The character indices a text is drawn from, in pool order.
    static std::vector<int> poolIndices(const Settings& settings);
    // Composes a new text (speed times playback time characters) above the reading line.
    void generateText(const SendLayout& layout, std::mt19937& random);

private:
    void appendCharacter(const MorseCode& code, double dotPixels);
    void advanceSentMarks(const ModeFrame& frame);
    void scheduleDemo(const ModeFrame& frame);
    // Every pause, scroll, restart and rescale ends the demo's schedule.
    void dropSchedule() { anchored_ = false; }
    void shift(double amount, SideTone& tone);
    void moveTextTo(double bottom);
    void updateLit();
    void clearText();

    std::vector<SentMark> sent_;
    std::deque<TapeMark> keyed_;
    bool running_ = false;
    bool restartPending_ = false;
    bool atEnd_ = false;
    int attempt_ = 0;
    bool ranOut_ = false;
    int groupCount_ = 0;
    int repeatFrame_ = 0;
    double nextY_ = 0.0;
    double startBottom_ = 0.0;
    double scrollOffset_ = 0.0;

    // The demo's clock: this frame's time on an ideal 60 frames a second from the anchor,
    // so frame jitter never reaches the tone. Re-anchored only when the frames drift off.
    bool anchored_ = false;
    double anchorMs_ = 0.0;
    int framesSinceAnchor_ = 0;
    std::size_t nextToSchedule_ = 0;  // the first sent mark not yet given to the tone
};
