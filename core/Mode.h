// The practice modes, in the order the mode row steps through them.
#pragma once

enum class Mode { oscillator = 0, note = 1, tape = 2, randomSend = 3, copy = 4, echo = 5 };

constexpr int modeCount = 6;

// A step past either end comes round to the other end.
constexpr Mode wrapMode(int index) {
    if (index >= modeCount) return Mode::oscillator;
    if (index < 0) return Mode::echo;
    return static_cast<Mode>(index);
}
