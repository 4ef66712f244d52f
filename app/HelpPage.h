// The page F1 opens over the practice area: the straight key, and what every key does in
// the current mode, read from the keymap's tables; and the note on the board that names
// the straight key and the key that opens the page; the hint on an empty practice area.
#pragma once

#include <string>
#include <vector>

#include "core/Assets.h"
#include "core/Mode.h"

// Keys that do the same on one row: "← / →", "Page Up / Down".
struct HelpRow {
    std::string keys;
    std::string what;
};
struct HelpSection {
    std::string heading;
    std::vector<HelpRow> rows;
};

// What the page lists in a mode, in the interface language: the keys that work everywhere,
// then the mode's own.
std::vector<HelpSection> helpSections(Mode mode);
// Labels of keys that do the same, as one: a start they share up to a space is written once
// ("Page Up", "Page Down": "Page Up / Down").
std::string joinedLabels(const std::vector<std::string>& labels);

// straightKey: the straight key as the screen names it (sourcesLabel).
void drawHelpPage(const std::string& straightKey, Mode mode, FontId font, FontId small);
// On the board, between the buttons and the rows below them.
void drawKeyNote(const std::string& straightKey, FontId small);
// Quietly in the middle of an empty practice area: how to begin ("Hold Z to key").
void drawStartHint(const std::string& straightKey, FontId font);
// While the sound is muted: a slip in the practice area's top left corner saying so, and
// which key brings it back.
void drawMutedNote(FontId small);
