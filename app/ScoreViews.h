// The figures of a random-send text on the screen: the result card over the practice area
// when the text is finished or stopped.
#pragma once

#include <string>
#include <vector>

#include "core/Assets.h"
#include "core/Score.h"

// The sizes the views' two fonts are made at (kit::createFont, the default face): `font` as
// the default font, and `small` as the decoder's readout. The kit measures text in its
// default font only, so a text's width in `small` is that width scaled.
inline constexpr int scoreFontSize = 24;
inline constexpr int scoreSmallFontSize = 15;

// The figures of one text, on a white card centred over the practice area. setCpm: the
// speed the text was sent at, shown beside the title (none when not positive).
void drawResultCard(const TextScore& score, int setCpm, FontId font, FontId small);
