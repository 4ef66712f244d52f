// The Morse code of every character the program sends, as time slots of one dot
// length (1 tone, 0 silence), and the label shown for each character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr int characterCount = 100;

struct MorseCode {
    std::vector<int> elements;  // exactly elementCount slots
    int elementCount = 0;
    int charIndex = -1;
};

// Fills an empty entry with the code of character index 0..99.
void fillCode(MorseCode& entry, int index);
// The UTF-8 label shown for character index 0..99.
const std::string& characterLabel(int index);
// The code of character index 0..99 as dots and dashes, ".-" for A.
std::string_view characterCode(int index);
// The label a character kept in its plain form (core/PlainText.h, as the history keeps
// it) is shown with: "Ａ" for "A"; the text as it is when no label has that form.
std::string shownLabel(std::string_view plain);
