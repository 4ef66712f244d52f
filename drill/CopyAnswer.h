// What the user types while copying: printing characters from the keyboard or an input
// method, kept with the time each was typed. In a kana text romaji turn into kana as they
// are typed (ka -> カ, shi/si -> シ, nn -> ン, ga -> カ゛ as Morse sends it, wi -> ヰ,
// we -> ヱ, '@' -> ゛ and '[' -> ゜ as on the Japanese kana layout); letters still pending
// are shown as typed. Text from an input method is taken as it comes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Alphabet.h"

struct TypedCharacter {
    std::string ch;     // one character, plain form ("A", "カ", "゛"); " " for a word space
    double atMs = 0.0;  // when it was typed (the keystroke that completed it)
};

class CopyAnswer {
public:
    explicit CopyAnswer(Alphabet alphabet = Alphabet::latin) : alphabet_(alphabet) {}

    // Text typed (UTF-8, as the keyboard or input method gave it) at atMs.
    void type(std::string_view utf8, double atMs);
    // Takes back the last pending romaji letter, else the last character.
    void backspace();

    // The answer so far: characters, then the romaji still pending.
    const std::vector<TypedCharacter>& characters() const { return typed_; }
    const std::string& pending() const { return pending_; }
    // What is shown and kept as typed_text: the characters in a row, then the pending letters.
    std::string text() const;
    bool empty() const { return typed_.empty() && pending_.empty(); }

private:
    Alphabet alphabet_;
    std::vector<TypedCharacter> typed_;
    std::string pending_;  // romaji not yet a kana (kana texts only)
    double pendingSinceMs_ = 0.0;
};
