// Farnsworth timing: characters sent at the character speed, the gaps between characters
// and words stretched so the whole runs at the (lower) effective speed. With character
// speed c and effective speed s in words a minute (characters a minute / 5),
// t = (60c - 37.2s) / (s c) seconds; a gap between characters lasts 3t/19 and a gap between
// words 7t/19. At c = s these are the usual 3 and 7 dots.
#pragma once

#include <cstddef>
#include <vector>

#include "drill/Material.h"

struct Spacing {
    double dotMs = 0.0;       // marks and the gaps inside a character
    double charGapMs = 0.0;   // between two characters of an item
    double wordGapMs = 0.0;   // between two items
};

// The effective speed is brought into 5 .. charCpm first (a character speed below 5 counts
// as 5).
Spacing farnsworthSpacing(int charCpm, int effectiveCpm);

// One mark's sounding, from the text's start.
struct ToneSpan {
    double startMs = 0.0;
    double lengthMs = 0.0;
    double endMs() const { return startMs + lengthMs; }
};

// One character as played: its index, its item, and its sounding from its first mark's start
// to its last mark's end.
struct PlayedCharacter {
    int charIndex = 0;
    std::size_t item = 0;
    double startMs = 0.0;
    double endMs = 0.0;
};

struct TextSchedule {
    std::vector<ToneSpan> marks;
    std::vector<PlayedCharacter> characters;
    double lengthMs = 0.0;  // the last mark's end
};

// The text's marks from 0 on, to the millisecond's fraction (no rounding).
TextSchedule scheduleText(const DrillText& text, const Spacing& spacing);
// One character alone (sounding a character again).
TextSchedule scheduleCharacter(int charIndex, const Spacing& spacing);
