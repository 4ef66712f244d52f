// Random send's keying scored against its text: live, for the labels of the characters
// just sent, and whole, when a try ends.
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

    // A new try: nothing of it judged yet.
    void begin();
    // Once a frame in random send, with what the program's decoder has told since this try
    // began: gives the mode the verdicts of the characters judged so far. Works only when a
    // character came due or the keying changed.
    void follow(RandomSendMode& mode, const std::vector<DecodedItem>& told);
    // The whole try as it stands: every character whose marks have left the line.
    static TextScore score(const RandomSendMode& mode, const DecoderOptions& options);

private:
    std::size_t due_ = 0;
    std::size_t keyed_ = 0;
    std::vector<CharVerdict> verdicts_;
};
