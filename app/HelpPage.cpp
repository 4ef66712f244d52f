// The help page's rows from the keymap, laid out in two columns; the board's key note.
#include "app/HelpPage.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/KeyChooser.h"
#include "app/PageText.h"
#include "core/Text.h"
#include "input/KeyBindings.h"
#include "input/Keymap.h"

namespace {

namespace words {
constexpr const char* title = N_("Keys");
constexpr const char* straightKey = N_("Straight key");
constexpr const char* holdIt = N_("Hold it and the tone sounds");
constexpr const char* boardKey = N_("Straight key: %s");
constexpr const char* boardHelp = N_("%s: all keys");
constexpr const char* startHint = N_("Hold %s to key");
constexpr const char* muted = N_("Muted (%s)");
}  // namespace words

constexpr kit::Colour keyColour = 0x1F5FA8;  // the straight key, as the progress plot's blue

constexpr int firstHeadingY = 60;
constexpr int headingHeight = 22;  // a section's heading, in the small font
constexpr int sectionGap = 8;      // above every heading but the first
constexpr int rowHeight = 25;  // sixteen rows of keys fit random send's page
constexpr int lineHeight = 26;  // between the lines of one row's wrapped text
constexpr int keysX = page::margin + 4;
constexpr int columnGap = 20;
constexpr int leastKeysWidth = 96;

// The board's note: centred on the board, between random send's buttons and its first row.
constexpr int boardLeft = practiceAreaWidth;
constexpr int boardWidth = 200;
constexpr int noteRoom = boardWidth - 12;
constexpr int noteY = 212;
constexpr int noteLine = 20;

// The muted note: a slip of paper in the practice area's top left corner.
constexpr int mutedX = 6;
constexpr int mutedY = 6;
constexpr int mutedPadding = 6;
constexpr int mutedHeight = 22;
constexpr kit::Colour mutedPaper = 0xFFF4D6;
constexpr kit::Colour mutedEdge = 0xC8A040;

// The start hint: above the tape's rows at 299 and 300, clear of the note page's first lines.
constexpr int startHintY = 236;
constexpr int startHintRoom = practiceAreaWidth - 2 * page::margin;

std::string format(const char* pattern, const std::string& value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

// The context's keys as they work in the mode (where the user types, no printing key).
HelpSection sectionOf(KeyContext context, KeyContext mode) {
    HelpSection section{_(contextName(context)), {}};
    std::string_view lastWhat;
    std::vector<std::string> labels;
    const auto flush = [&] {
        if (!labels.empty()) section.rows.push_back({joinedLabels(labels), _(std::string(lastWhat).c_str())});
        labels.clear();
    };
    for (const Binding& b : bindingsIn(context, mode)) {
        if (b.what != lastWhat) flush();
        lastWhat = b.what;
        labels.push_back(keyLabel(b.key));
    }
    flush();
    return section;
}

// The text cut to the width with "…", in the small font.
std::string fitted(std::string text, int width, const Pen& pen) {
    if (widthOf(text, pen) <= width) return text;
    constexpr std::string_view more = "…";
    while (!text.empty() && widthOf(text + std::string(more), pen) > width) {
        std::size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.erase(cut);
    }
    return text + std::string(more);
}

}  // namespace

std::vector<HelpSection> helpSections(Mode mode) {
    const KeyContext keys = modeContext(mode);
    return {sectionOf(KeyContext::everywhere, keys), sectionOf(keys, keys)};
}

std::string joinedLabels(const std::vector<std::string>& labels) {
    if (labels.empty()) return {};
    std::size_t shared = labels.front().size();
    for (const std::string& label : labels) {
        const auto [a, b] = std::ranges::mismatch(labels.front(), label);
        shared = std::min(shared, static_cast<std::size_t>(a - labels.front().begin()));
    }
    // Only whole words are shared, and only when something is left of each.
    const std::size_t space = labels.front().rfind(' ', shared == 0 ? 0 : shared - 1);
    shared = space == std::string::npos || shared == 0 ? 0 : space + 1;
    for (const std::string& label : labels)
        if (label.size() <= shared) shared = 0;
    std::string text = labels.front();
    for (std::size_t i = 1; i < labels.size(); ++i) text += " / " + labels[i].substr(shared);
    return text;
}

void drawHelpPage(const std::string& straightKey, Mode mode, FontId font, FontId small) {
    const Pen large{font, scoreFontSize};
    const Pen little{small, scoreSmallFontSize};
    drawPageFrame(_(words::title),
                  closingHint(keyChoice(keysFor(KeyContext::helpPage, KeyCommand::closePage))), large,
                  little);

    std::vector<HelpSection> sections = helpSections(mode);
    sections.insert(sections.begin(), HelpSection{_(words::straightKey), {{straightKey, _(words::holdIt)}}});
    int keysWidth = leastKeysWidth;
    for (const HelpSection& section : sections)
        for (const HelpRow& row : section.rows) keysWidth = std::max(keysWidth, widthOf(row.keys, large));
    const int whatX = keysX + keysWidth + columnGap;
    const int whatWidth = practiceAreaWidth - page::margin - whatX;

    int y = firstHeadingY - sectionGap;
    for (const HelpSection& section : sections) {
        y += sectionGap;
        write(page::margin, y, section.heading, page::muted, little);
        y += headingHeight;
        for (const HelpRow& row : section.rows) {
            const bool isKey = &section == &sections.front();
            write(keysX, y, row.keys, isKey ? keyColour : page::ink, large);
            int lineY = y;
            for (const std::string& line : wrapText(row.what, whatWidth)) {
                write(whatX, lineY, line, page::ink, large);
                lineY += lineHeight;
            }
            y = std::max(y + rowHeight, lineY + rowHeight - lineHeight);
        }
    }
}

void drawKeyNote(const std::string& straightKey, FontId small) {
    const Pen little{small, scoreSmallFontSize};
    const std::string key = fitted(format(_(words::boardKey), straightKey), noteRoom, little);
    const std::string help =
        format(_(words::boardHelp), keyChoice(keysFor(KeyContext::everywhere, KeyCommand::showHelp)));
    writeCentred(boardLeft + boardWidth / 2, noteY, key, page::ink, little);
    writeCentred(boardLeft + boardWidth / 2, noteY + noteLine, help, page::muted, little);
}

void drawStartHint(const std::string& straightKey, FontId font) {
    const Pen large{font, scoreFontSize};
    const std::string hint = fitted(format(_(words::startHint), straightKey), startHintRoom, large);
    writeCentred(practiceAreaWidth / 2, startHintY, hint, page::muted, large);
}

void drawMutedNote(FontId small) {
    const Pen little{small, scoreSmallFontSize};
    const std::string note =
        format(_(words::muted), keyChoice(keysFor(KeyContext::everywhere, KeyCommand::mute)));
    const int width = widthOf(note, little) + 2 * mutedPadding;
    kit::drawBox(mutedX, mutedY, mutedX + width, mutedY + mutedHeight, mutedPaper, true);
    kit::drawBox(mutedX, mutedY, mutedX + width, mutedY + mutedHeight, mutedEdge, false);
    write(mutedX + mutedPadding, mutedY + (mutedHeight - scoreSmallFontSize) / 2, note, page::ink, little);
}
