// The key chooser's decisions and its box.
#include "app/KeyChooser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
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

namespace {

// One UTF-8 character's code point (enough of it to tell scripts apart).
char32_t codePoint(std::string_view ch) {
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(ch[i])); };
    if (ch.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    if (ch.size() == 3) return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    if (ch.size() == 4)
        return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
               (byte(3) & 0x3F);
    return ch.empty() ? 0 : byte(0);
}

bool isHiragana(char32_t c) { return c >= 0x3041 && c <= 0x309F; }
bool isKatakana(char32_t c) { return c >= 0x30A0 && c <= 0x30FF; }
bool isKanji(char32_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF); }
bool isLatin(char32_t c) { return c > U' ' && c < 0x80; }

// Characters a line never starts with: small kana, the long vowel mark, closing marks.
bool endsSomething(char32_t c) {
    static constexpr std::u32string_view small =
        U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶー、。，．」』）！？：；";
    return small.find(c) != std::u32string_view::npos;
}
// ... and characters a break comes after: punctuation, a closing mark, the particles that
// end a phrase.
bool endsPhrase(char32_t c) {
    static constexpr std::u32string_view marks = U"、。，」』）！？をは";
    return marks.find(c) != std::u32string_view::npos;
}

// Whether a line may break between `before` and `after`. Japanese is not broken inside a
// word: only at a space, after punctuation or a phrase's particle, where kana runs into
// kanji or katakana, or at a Latin word's edge.
bool goodBreak(char32_t before, char32_t after) {
    if (after == U' ' || endsSomething(after)) return false;
    if (before == U' ' || endsPhrase(before)) return true;
    if (before == U'「' || before == U'（' || before == U'『') return false;
    if (after == U'「' || after == U'（' || after == U'『') return true;
    if (isLatin(before) != isLatin(after)) return true;
    if (isHiragana(before) && (isKanji(after) || isKatakana(after))) return true;
    return (isKanji(before) && isKatakana(after)) || (isKatakana(before) && isKanji(after));
}
// Where a word must break after all (`next`: the character after `after`, or 0), still
// not before a mark that ends something nor inside a polite ending.
bool lastResortBreak(char32_t after, char32_t next) {
    if (after == U' ' || endsSomething(after)) return false;
    return !(after == U'ま' && (next == U'す' || next == U'せ' || next == U'し'));
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, int maxWidth) {
    // The text's characters, each with its code point.
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        while (end < text.size() && !startsCharacter(text[end])) ++end;
        chars.push_back(std::string_view(text).substr(i, end - i));
        i = end;
    }
    std::vector<char32_t> points;
    for (std::string_view ch : chars) points.push_back(codePoint(ch));
    const auto pointAt = [&](std::size_t i) { return i < points.size() ? points[i] : 0; };

    std::vector<std::string> lines;
    const auto push = [&](std::size_t from, std::size_t to) {
        std::string line;
        for (std::size_t i = from; i < to; ++i) line += chars[i];
        while (!line.empty() && line.back() == ' ') line.pop_back();  // a space at a break is not shown
        if (!line.empty()) lines.push_back(std::move(line));
    };
    std::size_t first = 0;  // the current line's first character
    std::string line;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        std::string longer = line + std::string(chars[i]);
        // A line takes at least one character, however narrow the box; spaces never overflow it.
        if (i == first || points[i] == U' ' || kit::measureTextWidth(longer) <= maxWidth) {
            line = std::move(longer);
            continue;
        }
        // Break before character `cut`: the last good place in the line, else the last
        // bearable one, else just here.
        std::size_t cut = 0;
        for (std::size_t at = i; at > first && cut == 0; --at)
            if (goodBreak(points[at - 1], points[at])) cut = at;
        for (std::size_t at = i; at > first && cut == 0; --at)
            if (lastResortBreak(points[at], pointAt(at + 1))) cut = at;
        if (cut == 0) cut = i;
        push(first, cut);
        // Spaces at the break belong to neither line.
        while (cut < chars.size() && points[cut] == U' ') ++cut;
        first = cut;
        line.clear();
        i = cut - 1;  // the next line starts again from the break
    }
    push(first, chars.size());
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
