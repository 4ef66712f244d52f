// The key chooser's decisions and its box.
#include "app/KeyChooser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "core/Text.h"
#include "input/Keymap.h"

namespace {

constexpr const char* nameless = N_("This key has no name, so it cannot be used");
constexpr const char* currentLabel = N_("Straight key now: ");
constexpr const char* cancelHint = N_("%s cancels");

constexpr int practiceAreaHeight = 600;
constexpr int boxLeft = 40;
constexpr int boxRight = practiceAreaWidth - 40;
constexpr int padding = 20;
constexpr int lineHeight = 32;
constexpr int gap = 12;  // between the prompt and the line under it
constexpr int borderWidth = 3;
constexpr std::uint8_t shadeAlpha = 110;

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

const char* const KeyChooser::prompt =
    N_("Press the key to use as the straight key, or a mouse button over this area");

std::vector<std::string> wrapText(const std::string& text, int maxWidth) {
    // Japanese breaks anywhere, but reads best after a particle or a comma.
    static constexpr std::string_view breaksAfter[] = {"、", "。", "を", "は", "）", " "};
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i + 1;
        while (end < text.size() && !startsCharacter(text[end])) ++end;
        std::string longer = line + text.substr(i, end - i);
        // A line takes at least one character, however narrow the box.
        if (line.empty() || kit::measureTextWidth(longer) <= maxWidth) {
            line = std::move(longer);
            i = end;
            continue;
        }
        std::size_t cut = 0;  // after the last good place to break, in the line's second half
        for (std::string_view mark : breaksAfter)
            for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + 1))
                if (at + mark.size() > line.size() / 2 && at + mark.size() < line.size())
                    cut = std::max(cut, at + mark.size());
        if (cut == 0) cut = line.size();
        lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void KeyChooser::open(std::string currentKey) {
    open_ = true;
    current_ = std::move(currentKey);
    refusal_.clear();
}

KeyChooser::Step KeyChooser::update(const FrameInput& in) {
    if (!open_) return {};
    for (const kit::InputEvent& e : in.events()) {
        if (!goesDown(e)) continue;
        const KeySource source = sourceOf(e);
        std::optional<int> key;  // as the prompt's key table knows it
        if (source.kind == KeySource::Kind::key) {
            key = e.code;
        } else if (!keysFromHere(source, in.mouseX())) {
            // A button pressed on the board is a click there.
            key = inputKey::boardClick;
        }
        if (key && commandOf(KeyContext::keyPrompt, *key) == KeyCommand::cancel) {
            open_ = false;
            return {Outcome::cancelled, {}};
        }
        if (const std::optional<KeyJob> job = jobOf(source)) {
            refusal_ = _(std::string(job->reason).c_str());
            continue;
        }
        // Only a key with a name can be written into the preferences file and read back.
        if (sourceName(source).empty()) {
            refusal_ = _(nameless);
            continue;
        }
        open_ = false;
        return {Outcome::chosen, source};
    }
    return {};
}

void KeyChooser::draw() const {
    if (!open_) return;
    const int textWidth = boxRight - boxLeft - 2 * padding;
    char cancel[256];
    std::snprintf(cancel, sizeof cancel, _(cancelHint),
                  keyChoice(keysFor(KeyContext::keyPrompt, KeyCommand::cancel)).c_str());
    struct Part {
        std::vector<std::string> lines;
        kit::Colour colour;
    };
    const Part parts[] = {
        {wrapText(_(prompt), textWidth), kit::makeColour(20, 20, 30)},
        {wrapText(_(currentLabel) + current_, textWidth), kit::makeColour(70, 80, 100)},
        {refusal_.empty() ? std::vector<std::string>{} : wrapText(refusal_, textWidth),
         kit::makeColour(190, 30, 30)},
        {wrapText(cancel, textWidth), kit::makeColour(70, 80, 100)},
    };
    int lines = 0;
    for (const Part& part : parts) lines += static_cast<int>(part.lines.size());
    const int height = 2 * padding + lines * lineHeight + gap;
    const int top = (practiceAreaHeight - height) / 2;

    // The practice area dimmed, so the box stands out and the board stays plain to see.
    kit::setBlendMode(kit::Blend::alpha, shadeAlpha);
    kit::drawBox(0, 0, practiceAreaWidth, practiceAreaHeight, kit::makeColour(0, 0, 0), true);
    kit::setBlendMode(kit::Blend::none, 0);
    kit::drawBox(boxLeft - borderWidth, top - borderWidth, boxRight + borderWidth, top + height + borderWidth,
                 kit::makeColour(60, 70, 90), true);
    kit::drawBox(boxLeft, top, boxRight, top + height, kit::makeColour(250, 248, 238), true);

    int y = top + padding;
    for (const Part& part : parts) {
        for (const std::string& line : part.lines) {
            const int x = boxLeft + (boxRight - boxLeft - kit::measureTextWidth(line)) / 2;
            kit::drawFormattedText(x, y, part.colour, "%s", line.c_str());
            y += lineHeight;
        }
        if (&part == &parts[0]) y += gap;  // between the prompt and what it says of the key
    }
}
