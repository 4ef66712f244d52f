// The practice modes. The mode row steps through the first modeCount, in this order.
#pragma once

enum class Mode { oscillator = 0, note = 1, tape = 2, randomSend = 3, copy = 4 };

constexpr int modeCount = 4;

// A step past either end comes round to the other end.
constexpr Mode wrapMode(int index) {
    if (index >= modeCount) return Mode::oscillator;
    if (index < 0) return Mode::randomSend;
    return static_cast<Mode>(index);
}
