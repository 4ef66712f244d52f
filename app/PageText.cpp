// Writing measured text, and the pages' common frame.
#include "app/PageText.h"

#include <cstdio>

#include "core/Text.h"
#include "input/KeyBindings.h"

// Scales the default font's measured width to the pen's size, rounding up: text measuring 100 with
// a 15-size pen gives (1500 + 23) / 24 = 63.
int widthOf(const std::string& text, const Pen& pen) {
    return (kit::measureTextWidth(text) * pen.size + scoreFontSize - 1) / scoreFontSize;
}

void write(int x, int y, const std::string& text, kit::Colour colour, const Pen& pen) {
    kit::drawText(x, y, text, colour, pen.font.handle);
}
void writeRight(int right, int y, const std::string& text, kit::Colour colour, const Pen& pen) {
    write(right - widthOf(text, pen), y, text, colour, pen);
}
void writeCentred(int centre, int y, const std::string& text, kit::Colour colour, const Pen& pen) {
    // The halved width rounds down, so a text of odd width sits half a pixel right of the centre.
    write(centre - widthOf(text, pen) / 2, y, text, colour, pen);
}

void drawPageFrame(const std::string& title, const std::string& hint, const Pen& large, const Pen& little) {
    // Blending is turned off first, so the paper covers whatever the practice area showed beneath
    // it.
    kit::setBlendMode(kit::Blend::none, 0);
    kit::drawBox(0, 0, practiceAreaWidth, page::height, page::paper, true);
    write(page::margin, page::titleY, title, page::ink, large);
    kit::drawLine(page::margin, page::ruleY, practiceAreaWidth - page::margin - 1, page::ruleY, page::faint,
                  1);
    writeCentred(practiceAreaWidth / 2, page::hintY, hint, page::muted, little);
}

std::string closingHint(const std::string& keys) {
    char text[256];
    // The pattern goes through the translation lookup; the result is cut to 255 characters.
    std::snprintf(text, sizeof text, _("%s closes"), keys.c_str());
    return text;
}
