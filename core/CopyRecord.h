// One copied text as the copy drill judged it, handed to the practice log when the text
// ends: what was sent and typed, the figures, and each character's verdict with how soon
// it was typed. The log keeps it as one session (app/PracticeLog.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Score.h"

struct CopyRecord {
    std::string sentText;   // the judged sent characters in a row, items separated by a space
    std::string typedText;  // the answer as typed
    int charsTotal = 0;     // sent characters judged
    int charsRight = 0;
    int effectiveCpm = 0;           // characters right per minute of the text's time
    std::optional<int> lesson;      // the Koch lesson; none outside the lessons
    std::string material;           // koch, groups, words, callsigns, abbreviations or file
    std::vector<CharResult> chars;  // in order: every sent character judged, extras where they fell
    // Parallel to chars: from each one's sound ending to its key press; NaN when not measured.
    std::vector<double> responseMs;
};
