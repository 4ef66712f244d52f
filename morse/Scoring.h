// Scores the user's keying of a random-send text against the text as it was sent. Plain
// C++, no kit: times are in ms on one clock that does not wrap (the caller's own).
//
// Marks are matched by time: each keyed mark answers the sent mark its sounding overlaps
// most or, overlapping none, the nearest one by start within one dot; each mark of either
// side is matched at most once. Characters are judged from the decoder's reading of the
// keyed marks, aligned with the sent characters by edit distance.
#pragma once

#include <string>
#include <vector>

#include "core/Score.h"
#include "morse/Decoder.h"

// One mark's sounding: from startMs to endMs.
struct TimedMark {
    double startMs = 0.0;
    double endMs = 0.0;
};

// One sent character: its label and its marks (firstMark.. in the sent marks).
struct SentCharacter {
    std::string label;
    int firstMark = 0;
    int markCount = 0;
    bool groupEnd = false;  // a group's (word's) gap follows it, not a character gap
};

struct MarkMatch {
    int sent = -1;   // index into the sent marks
    int keyed = -1;  // index into the keyed marks
    double startOffsetMs = 0.0;  // keyed start minus sent start
    double lengthErrorMs = 0.0;  // keyed length minus sent length
};

// Both lists oldest first, no two marks of one list overlapping (out of order, pairs may be
// missed, nothing worse). The pairs come in the order of the sent marks.
std::vector<MarkMatch> matchMarks(const std::vector<TimedMark>& sent, const std::vector<TimedMark>& keyed,
                                  double dotMs);

// Sent labels against keyed labels by edit distance (each substitution, omission and
// insertion costing one): one result per sent label, in order, with the extra keyed ones
// where they fell. On ties a substitution is preferred, then a miss.
std::vector<CharResult> alignCharacters(const std::vector<std::string>& sent, const std::vector<std::string>& keyed);

// Up to five sent characters not always judged right, from one result per sent character
// (extras are passed over): lowest share right first, then the most wrong or missed, then
// the first to appear.
std::vector<std::string> weakestCharacters(const std::vector<CharResult>& chars);

struct ScoringInput {
    std::vector<TimedMark> sentMarks;      // every sent mark that has started crossing the line
    std::vector<SentCharacter> sentChars;  // the text's characters, in order
    std::vector<TimedMark> keyedMarks;     // the user's marks in this try, oldest first
    std::vector<DecodedItem> decoded;      // the decoder's reading of them (word spaces are skipped)
    double dotMs = 60.0;                   // the sent text's dot
    // Sent characters whose last mark ended by then are scored (the text's leading ones,
    // whose marks are all in sentMarks; infinity for all); keyed characters and marks that
    // start at or after the last scored one's end plus its following gap are not counted:
    // they answer the characters after it.
    double scoredUntilMs = 0.0;
};

// With no dot to measure by (not a positive finite number), nothing is scored.
TextScore scoreText(const ScoringInput& input);
// scoreText in two steps, for a caller that judges a text's characters as they come and
// sums them at its end: the scored characters judged (scoreText's chars) ...
std::vector<CharResult> judgeCharacters(const ScoringInput& input);
// ... and the score of the input's scored characters judged as `chars` (one result per
// scored sent character, in order, with the extras where they fell): its counts and
// weakest from `chars`, its figures from the marks.
TextScore scoreJudged(const ScoringInput& input, std::vector<CharResult> chars);

// Per sent character, in order: its verdict, or none yet (not scored) - for the live labels.
// Same as scoreText's chars without the extras, cut to the sent characters scored.
std::vector<CharVerdict> sentVerdicts(const TextScore& score);
