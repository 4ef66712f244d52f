// One echo run as the echo drill judged it, handed to the practice log when the run ends:
// every try at every item in the order keyed, and the score of each item's last try. The
// log keeps it as one session (app/PracticeLog.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Score.h"

// One try at an item: what was played and what the keying was read as.
struct EchoTry {
    std::string item;       // the word or group played
    std::string keyedText;  // the keying as read
    bool right = false;

    bool operator==(const EchoTry&) const = default;
};

struct EchoRecord {
    std::vector<EchoTry> tries;  // in the order keyed, every item's every try
    // Over each item's last try: sentText the items space-separated, charsTotal/charsRight
    // and chars their characters, and the keying's figures where they were measured.
    TextScore score;
    int effectiveCpm = 0;       // characters right per minute of the run's time
    std::optional<int> lesson;  // the Koch lesson; none outside the lessons
    std::string material;       // koch, groups, words, callsigns, abbreviations or file
};
