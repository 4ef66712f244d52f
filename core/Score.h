// How one random-send text was keyed, as the scoring tells it and the history keeps it.
// Plain values only: the scoring in morse/ fills them, core/History stores them, the
// result card and the progress page show them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

// What became of one character. A sent character is right, wrong (something else was
// keyed for it) or missed (nothing was); a keyed character with no sent one is extra.
enum class CharVerdict { right, wrong, missed, extra };

// The name the history stores: "right", "wrong", "missed", "extra".
inline const char* verdictName(CharVerdict verdict) {
    switch (verdict) {
        case CharVerdict::right: return "right";
        case CharVerdict::wrong: return "wrong";
        case CharVerdict::missed: return "missed";
        case CharVerdict::extra: return "extra";
    }
    return "extra";
}

struct CharResult {
    std::string ch;  // UTF-8 label: the sent character's, or for an extra one the keyed one's
    CharVerdict verdict = CharVerdict::right;
    std::string keyed = {};  // for a wrong one, what was keyed in its place (not kept in the history)

    bool operator==(const CharResult&) const = default;
};

// A whole text's figures. A figure with nothing to measure it by (no dash keyed, no
// word gap) is NaN, kept as NULL.
struct TextScore {
    std::string sentText;  // the scored sent characters' labels in a row, groups separated by a space
    int charsTotal = 0;    // sent characters scored
    int charsRight = 0;
    double offsetRmsDots = NAN;  // RMS of the matched marks' start offsets, in sent dots
    double offsetMeanDots = NAN;  // their mean (keyed start minus sent start): below 0 early, above late
    double lengthRmsDots = NAN;  // RMS of their length errors, in sent dots
    double dashDotRatio = NAN;   // the user's mean dash over their mean dot (ideal 3)
    double charGapDots = NAN;    // the user's mean gap between characters, in sent dots (ideal 3)
    double wordGapDots = NAN;    // ... and between groups (ideal 7)
    double effectiveCpm = NAN;   // characters right per minute of the scored text's time
    double effectiveWpm = NAN;   // the same in words of five characters
    double textCpm = NAN;        // the scored text's characters per minute of its own time: a
                                 // perfect try's net speed, the text's gaps counted as it sent them
    std::vector<CharResult> chars;  // in order: every scored sent character, extras where they fell
    std::vector<std::string> weakest;  // up to five sent characters, weakest first

    double percentRight() const { return charsTotal > 0 ? 100.0 * charsRight / charsTotal : NAN; }
};
