// Random send's keying read once, on the tape's time, and judged against its text: live,
// for the labels of the characters just sent, and whole as a try ends, where the card and
// the history get the labels' verdicts summed.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Score.h"
#include "modes/RandomSendMode.h"
#include "morse/Decoder.h"

class TextScorer {
public:
    // A sent character is judged this many of its dots after its last mark left the line,
    // so a hand keying a little behind has been read by then.
    static constexpr double judgeAfterDots = 7.0;
    // Live judging looks back this many characters: older labels are off the window.
    static constexpr std::size_t liveWindow = 30;
    // ... and reads this many before the window along, for the keying that leads into it.
    static constexpr std::size_t contextChars = 5;

    // A new try: nothing read or judged yet; its keying is read with `options` (the text's
    // alphabet and speed).
    void begin(const DecoderOptions& options);
    // Once a frame in random send, after the mode's update: reads the keyed marks closed
    // since, and gives the mode the verdicts of the characters judged so far. Judges only
    // when a character came due or the reading told something.
    void follow(RandomSendMode& mode);
    // The try ends: its reading is finished, every character whose marks have left the line
    // is judged as its label is (the last ones now, and the mode gets them too), and the
    // score sums those verdicts, with the figures of the try's marks. Nothing when no try
    // is followed.
    TextScore finish(RandomSendMode& mode);

    // The try's keying as read so far, on the tape's time.
    const Decoder& reading() const { return reading_; }

private:
    // Gives the reading the keyed marks closed since, and the time.
    void read(const RandomSendMode& mode);
    // Judges the characters before `due` (the last ones again), with those whose last mark
    // left the line by untilMs scored.
    void judge(RandomSendMode& mode, std::size_t due, double untilMs);

    bool following_ = false;
    Decoder reading_;
    std::size_t given_ = 0;  // keyed marks given to the reading
    std::size_t due_ = 0;
    std::size_t told_ = 0;  // the reading's items when last judged
    // The judged characters in order, each sent one after the extras keyed before it, and
    // where each sent one's own result is.
    std::vector<CharResult> results_;
    std::vector<std::size_t> resultOf_;
    std::vector<CharVerdict> verdicts_;
};
