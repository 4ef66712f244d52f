// The prompt F2 opens over the practice area: the next key, or mouse button pressed over
// the practice area, becomes the straight key. What its key table says cancels (Escape, a
// click on the board) cancels; a key that already has a job is refused, its reason shown,
// and the prompt stays open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/FrameInput.h"
#include "input/KeyBindings.h"

class KeyChooser {
public:
    enum class Outcome : std::uint8_t { waiting, chosen, cancelled };
    struct Step {
        Outcome outcome = Outcome::waiting;
        KeySource source{};  // the choice, when chosen
    };

    bool isOpen() const { return open_; }
    // currentKey: the straight key now, as the screen names it, shown in the prompt.
    void open(std::string currentKey);
    // Goes through this frame's presses oldest first until one decides; closes the prompt
    // when one does.
    Step update(const FrameInput& in);
    // The box with its texts, over the practice area.
    void draw() const;

    // Why the last press was refused; empty when none was.
    const std::string& refusal() const { return refusal_; }

    // In English, as the catalogues look it up.
    static const char* const prompt;

private:
    bool open_ = false;
    std::string current_;
    std::string refusal_;
};

// The text broken into lines no wider than maxWidth in the default font: at spaces, after
// punctuation and particles, where the script changes; inside a word only when a line has
// no such place, and never before a small kana, a closing mark or a polite ending.
std::vector<std::string> wrapText(const std::string& text, int maxWidth);
