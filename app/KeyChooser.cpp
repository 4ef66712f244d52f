// The key chooser's decisions and its box.
#include "app/KeyChooser.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/Text.h"
#include "input/Keymap.h"

namespace {

constexpr const char* nameless = N_("This key has no name, so it cannot be used");
constexpr const char* currentLabel = N_("Straight key now: ");

constexpr int practiceAreaHeight = 600;
constexpr int boxLeft = 40;
constexpr int boxRight = practiceAreaWidth - 40;
constexpr int padding = 20;
constexpr int lineHeight = 32;
constexpr int gap = 12;  // between the prompt and the line under it
constexpr int borderWidth = 3;
constexpr int shadeAlpha = 110;

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

const char* const KeyChooser::prompt =
    N_("Press the key or mouse button to use as the straight key (Esc cancels)");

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
        KeySource source;
        if (e.kind == kit::InputKind::keyDown) {
            source = {KeySource::Kind::key, e.code};
        } else if (e.kind == kit::InputKind::buttonDown) {
            source = {KeySource::Kind::mouseButton, e.code};
        } else {
            continue;
        }
        if (source.kind == KeySource::Kind::key &&
            commandOf(KeyContext::keyPrompt, source.code) == KeyCommand::cancel) {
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
    const std::vector<std::string> promptLines = wrapText(_(prompt), textWidth);
    const std::vector<std::string> noteLines =
        refusal_.empty() ? wrapText(_(currentLabel) + current_, textWidth) : wrapText(refusal_, textWidth);
    const int lines = static_cast<int>(promptLines.size() + noteLines.size());
    const int height = 2 * padding + lines * lineHeight + gap;
    const int top = (practiceAreaHeight - height) / 2;

    // The practice area dimmed, so the box stands out and the board stays plain to see.
    kit::setBlendMode(kit::blendAlpha, shadeAlpha);
    kit::drawBox(0, 0, practiceAreaWidth, practiceAreaHeight, kit::makeColour(0, 0, 0), true);
    kit::setBlendMode(kit::blendNone, 0);
    kit::drawBox(boxLeft - borderWidth, top - borderWidth, boxRight + borderWidth, top + height + borderWidth,
                 kit::makeColour(60, 70, 90), true);
    kit::drawBox(boxLeft, top, boxRight, top + height, kit::makeColour(250, 248, 238), true);

    int y = top + padding;
    auto centred = [&](const std::string& line, kit::Colour colour) {
        const int x = boxLeft + (boxRight - boxLeft - kit::measureTextWidth(line)) / 2;
        kit::drawFormattedText(x, y, colour, "%s", line.c_str());
        y += lineHeight;
    };
    for (const std::string& line : promptLines) centred(line, kit::makeColour(20, 20, 30));
    y += gap;
    const kit::Colour noteColour =
        refusal_.empty() ? kit::makeColour(70, 80, 100) : kit::makeColour(190, 30, 30);
    for (const std::string& line : noteLines) centred(line, noteColour);
}
