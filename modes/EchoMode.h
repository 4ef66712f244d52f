// Echo practice: the program plays one item (a word or a group of copy practice's
// material), the user keys it back with the straight key, and the program reads the hand
// and answers at once: right, the next item; wrong, the item and what was read side by
// side and the item again, until three misses count it missed. A run is up to twenty items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drill/Farnsworth.h"
#include "drill/Material.h"
#include "modes/ModeFrame.h"
#include "modes/ToneFeed.h"
#include "morse/Decoder.h"
#include "morse/Scoring.h"

class EchoMode {
public:
    enum class Phase : std::uint8_t {
        idle,       // no run
        playing,    // the item sounds; keying is not read
        listening,  // the user keys it back
        answered,   // right or wrong shown, the next sound a moment away
        finished,   // the run's result is shown
    };
    enum class Request : std::uint8_t { none, newRun };

    static constexpr std::size_t itemsPerRun = 20;
    static constexpr int triesPerItem = 3;
    static constexpr double leadMs = 250.0;       // the sound starts this long after it is asked for
    static constexpr double silentRepeatMs = 8000.0;  // nothing keyed this long: the item again
    static constexpr double answerPauseMs = 1000.0;   // right or wrong shown this long before the next sound

    // One try at an item: what was read of the keying, and the keyed marks against the item's
    // ideal marks laid from the first keyed one.
    struct Try {
        std::size_t item = 0;
        std::vector<std::string> read;  // the characters read, labels as shown
        bool right = false;
        ScoringInput timing;            // ideal and keyed marks, from the try's own start
    };

    // Return starts a run (when none is going), Escape ends one; keying is read on the
    // straight key's edges. While the user is keying an answer no other key does anything.
    Request update(const ModeFrame& frame);

    // A new run of `items`, each sounding with `spacing` (its characters at `charCpm`).
    void start(std::vector<DrillItem> items, Alphabet alphabet, const Spacing& spacing, int charCpm,
               int effectiveCpm, const DecoderOptions& reading, std::int32_t nowMs, SideTone& tone);
    // Ends the run now: its result is shown (nothing when no item was tried).
    void finish(SideTone& tone);
    void leave(SideTone& tone);

    Phase phase() const { return phase_; }
    bool running() const { return phase_ != Phase::idle && phase_ != Phase::finished; }
    // The user is keying an answer: every key but the straight key is ignored.
    bool keying() const { return phase_ == Phase::listening && anyKeyed_; }
    const std::vector<DrillItem>& items() const { return items_; }
    Alphabet alphabet() const { return alphabet_; }
    std::size_t current() const { return index_; }
    int missesOfCurrent() const { return misses_; }
    // Every try so far, in order.
    const std::vector<Try>& tries() const { return tries_; }
    // What is read of the keying in progress.
    std::vector<std::string> reading() const;
    // The run's score: the characters of each item's last try, the counts, the weakest, and
    // the timing figures over all the tries. Items right at their first try beside it.
    const std::optional<TextScore>& score() const { return score_; }
    int rightFirstTime() const;
    int itemsTried() const;
    int effectiveCpm() const { return effectiveCpm_; }
    // The run has just ended with a score: the App keeps it, once.
    bool takeFinished() {
        const bool done = finishedNow_;
        finishedNow_ = false;
        return done;
    }

    // An item's labels, as shown.
    static std::vector<std::string> labelsOf(const DrillItem& item);

private:
    void playItem(std::int32_t nowMs, SideTone& tone);
    void listen(const ModeFrame& frame);
    void judgeTry(std::int32_t nowMs, SideTone& tone);
    void afterAnswer(std::int32_t nowMs, SideTone& tone);
    double since(std::int32_t nowMs, double fromMs) const;
    ScoringInput timingOf(const DrillItem& item) const;
    void scoreRun();

    Phase phase_ = Phase::idle;
    std::vector<DrillItem> items_;
    Alphabet alphabet_ = Alphabet::latin;
    Spacing spacing_;
    Spacing ideal_;  // the character speed's own gaps, as the user is to key them
    int effectiveCpm_ = 0;
    DecoderOptions readingOptions_;
    std::size_t index_ = 0;
    int misses_ = 0;
    bool nextItem_ = false;  // the answer was right or missed for good: the next item follows

    TextSchedule schedule_;  // the current item's sound
    double soundStartMs_ = 0.0;
    ToneFeed feed_;
    double listenFromMs_ = 0.0;  // on the millis() clock
    double answeredAtMs_ = 0.0;
    Decoder decoder_;
    bool anyKeyed_ = false;
    std::vector<TimedMark> keyed_;  // this try's marks, from listenFromMs_
    double markStartMs_ = 0.0;
    bool markOpen_ = false;

    std::vector<Try> tries_;
    std::optional<TextScore> score_;
    bool finishedNow_ = false;
};
