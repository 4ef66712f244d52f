// Judges a copied text: the sent characters against the typed ones, lined up by edit
// distance as random send's scoring lines up keyed characters (word spaces left out of
// both), with how soon each right character was typed after its sound ended.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "core/Score.h"
#include "drill/CopyAnswer.h"
#include "drill/Farnsworth.h"

struct CopyCharResult {
    CharResult result;         // the sent character's label (or an extra typed one) and verdict
    double responseMs = NAN;   // from its sound's end to its key press; NaN when not measured
    std::string typed;         // what was typed for a wrong character (plain form), else ""
    int sentIndex = -1;        // into the sent characters, -1 for an extra
};

struct CopyScore {
    std::vector<CopyCharResult> chars;  // every sent character judged, in order, extras where they fell
    int charsTotal = 0;
    int charsRight = 0;
    double medianResponseMs = NAN;      // over the characters typed while the text played
    std::vector<std::string> weakest;   // up to five sent characters, weakest first
    double percentRight() const { return charsTotal > 0 ? 100.0 * charsRight / charsTotal : NAN; }
};

// `sent`: the characters played (or, stopped early, those whose sound had begun);
// `typedUntilMs`: the text's end (or stop) on the same clock as the typed times: characters
// typed after it get no response time.
CopyScore scoreCopy(const std::vector<PlayedCharacter>& sent, const std::vector<TypedCharacter>& typed,
                    double typedUntilMs);
