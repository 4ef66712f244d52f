// The Morse code of every character the program sends or reads, as time slots of one
// dot length (1 tone, 0 silence), and the label shown for each character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// 0..99 are sent and read; from firstReadOnly on, signs hams key that are only read.
constexpr int characterCount = 110;
constexpr int firstReadOnly = 100;

struct MorseCode {
    std::vector<int> elements;  // exactly elementCount slots
    int elementCount = 0;
    int charIndex = -1;
};

// Fills an empty entry with the code of character index 0..characterCount-1.
void fillCode(MorseCode& entry, int index);
// The UTF-8 label shown for a character index: one character, or "<SK>" for the prosign.
const std::string& characterLabel(int index);
// The code of a character index as dots and dashes, ".-" for A.
std::string_view characterCode(int index);
// The label a character kept in its plain form (core/PlainText.h, as the history keeps
// it) is shown with: "Ａ" for "A"; the text as it is when no label has that form.
std::string shownLabel(std::string_view plain);
