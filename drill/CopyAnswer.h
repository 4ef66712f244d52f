// What the user types while copying: printing characters from the keyboard or an input
// method, kept with the time each was typed. In a kana text romaji turn into kana as they
// are typed (ka -> カ, shi/si -> シ, nn -> ン, ga -> カ゛ as Morse sends it, wi -> ヰ,
// we -> ヱ, '@' -> ゛ and '[' -> ゜ as on the Japanese kana layout); letters still pending
// are shown as typed. Text from an input method is taken as it comes, its kana as Morse
// sends them (が as カ゛). A word space is kept once, between characters: never first, never
// two in a row.
#pragma once

#include <cstddef>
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
    // Takes back the last pending romaji letter, else the last character (ガ typed is カ゛:
    // two characters, taken back one at a time).
    void backspace();
    // Ends the romaji still pending, as at a space: a lone n as ン, letters that make no kana
    // kept as Latin letters, so nothing typed is lost. For the answer's end.
    void finish();

    // The answer so far: characters, then the romaji still pending.
    const std::vector<TypedCharacter>& characters() const { return typed_; }
    const std::string& pending() const { return pending_; }
    // What is shown and kept as typed_text: the characters in a row, then the pending letters.
    std::string text() const;
    bool empty() const { return typed_.empty() && pending_.empty(); }

private:
    void typeAscii(char c, double atMs);
    void add(std::string_view text, double atMs);
    void convertPending(bool atEnd);
    void takePending(std::size_t letters, std::string_view text);

    Alphabet alphabet_;
    std::vector<TypedCharacter> typed_;
    std::string pending_;              // romaji not yet a kana (kana texts only), as typed
    std::vector<double> pendingAtMs_;  // when each pending letter was typed
};
