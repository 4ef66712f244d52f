// Text on the card and the pages over the practice area: a font with its size, so a text
// is measured before it is placed, and the frame the pages share (paper, title, rule and
// the hint at the foot).
#pragma once

#include <string>

#include "core/Assets.h"
#include "platform/kit.h"

// The sizes the views' two fonts are made at (kit::createFont, the default face): `font` as
// the default font, and `small` as the decoder's readout. The kit measures text in its
// default font only, so a text's width in `small` is that width scaled.
inline constexpr int scoreFontSize = 24;
inline constexpr int scoreSmallFontSize = 15;

namespace page {
inline constexpr int height = 600;
inline constexpr int margin = 24;
inline constexpr int titleY = 16;
inline constexpr int ruleY = 50;
inline constexpr int hintY = 574;
inline constexpr kit::Colour paper = 0xF7F4EC;
inline constexpr kit::Colour ink = 0x1E2130;
inline constexpr kit::Colour muted = 0x5E6474;
inline constexpr kit::Colour faint = 0xD8D4CA;
// A judged character's colour, right or wrong (extra: what was keyed or typed without a
// character sent for it), dark enough to read on white and on the paper.
inline constexpr kit::Colour rightGreen = 0x008A2E;
inline constexpr kit::Colour wrongRed = 0xC8102E;
inline constexpr kit::Colour extraGrey = 0x8C909A;
// A bar's empty track and its filled part.
inline constexpr kit::Colour barTrack = 0xE6E2D8;
inline constexpr kit::Colour barFill = 0x4A5A78;
}  // namespace page

// A font with its size, so its texts can be measured.
struct Pen {
    FontId font;
    int size = scoreFontSize;
};

int widthOf(const std::string& text, const Pen& pen);
void write(int x, int y, const std::string& text, kit::Colour colour, const Pen& pen);
void writeRight(int right, int y, const std::string& text, kit::Colour colour, const Pen& pen);
void writeCentred(int centre, int y, const std::string& text, kit::Colour colour, const Pen& pen);

// The page's paper over the whole practice area, its title and the rule under it, and the
// hint at its foot.
void drawPageFrame(const std::string& title, const std::string& hint, const Pen& large, const Pen& little);
// "F3 or Esc closes", for the keys as keyChoice names them.
std::string closingHint(const std::string& keys);
