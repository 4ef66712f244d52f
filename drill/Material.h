// What copy practice sends: Koch lessons, random groups, words, callsigns, abbreviations
// or the user's own text, composed into a text of items (a group or a word each) with a
// word gap between them. Plain C++: character indices of morse/MorseCode.h in, items out,
// the randomness injected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/Alphabet.h"
#include "core/ErrorOr.h"

class CharWeights;

enum class Material : std::uint8_t { koch, groups, words, callsigns, abbreviations, file };
inline constexpr Material allMaterials[] = {Material::koch,      Material::groups,        Material::words,
                                            Material::callsigns, Material::abbreviations, Material::file};

// The name preferences.ini and the history keep: "koch", "groups", "words", "callsigns",
// "abbreviations", "file".
std::string_view materialName(Material material);
std::optional<Material> materialFromName(std::string_view name);

// One group or word: character indices (0 .. characterCount - 1) in the order they sound.
using DrillItem = std::vector<int>;

struct DrillText {
    std::vector<DrillItem> items;  // a word gap between each two
    Alphabet alphabet = Alphabet::latin;
};

// ---- Koch lessons -------------------------------------------------------------------

// Every character of the alphabet's course, in the order the lessons bring them.
const std::vector<int>& kochOrder(Alphabet alphabet);
// Lesson 1 has the course's first two characters and each lesson adds one: lessons run
// from 1 to kochLessonCount.
int kochLessonCount(Alphabet alphabet);
int clampKochLesson(Alphabet alphabet, int lesson);
// The characters of a lesson (brought into range), oldest first: the newest is the last.
std::vector<int> kochCharacters(Alphabet alphabet, int lesson);

// ---- the user's own text -------------------------------------------------------------

struct UserText {
    // One item a line, in the file's order: a line of kana in Wabun (its items' alphabet kana),
    // a line of Latin in Latin. Blank lines and lines left with nothing sendable are dropped.
    struct Line {
        std::vector<DrillItem> words;  // the line's words, split at blanks
        Alphabet alphabet = Alphabet::latin;
    };
    std::vector<Line> lines;
    // The characters left out because they cannot be sent, each once, in the order first met
    // (UTF-8; bytes that are not UTF-8 as U+FFFD). A line with any kana in it is sent in
    // Wabun, which has no Latin letters: those, and Latin-only signs, are left out of it.
    std::vector<std::string> leftOut;
};

// Reads UTF-8 text: hiragana as katakana, voiced and half-voiced kana as the kana and its
// mark (ガ as カ゛), small kana as large, Latin letters in either case, full-width forms
// as their ASCII ones. Bytes that are not UTF-8 count as a character left out.
UserText parseUserText(std::string_view text);
// The file read and parsed; why not, when it cannot be read (or holds nothing sendable).
ErrorOr<UserText> readUserText(const std::string& path);

// ---- composing a text ----------------------------------------------------------------

struct MaterialChoice {
    Material material = Material::koch;
    Alphabet alphabet = Alphabet::latin;  // Koch lessons' and groups' alphabet
    int lesson = 1;                       // Koch only
    std::vector<int> groupPool;           // groups only: the characters random send would draw
    const UserText* userText = nullptr;   // file only
};

// Where the user's text goes on from: the next text takes the lines after the last one's.
struct FilePlace {
    std::size_t line = 0;
};

// A text of at least `characters` characters (not counting gaps) where the material allows
// (the user's text: its lines from `place` on, coming round to its start, a whole line at a
// time; a line longer than the text is sent whole; a text keeps to its first line's
// alphabet, so a line in the other one starts the next text). Koch texts are groups of 1..7
// of the lesson's characters, the newest coming about twice as often as each of the others;
// groups are of 5; words, callsigns and abbreviations are drawn from their lists (the
// alphabet: Latin). Everything random comes from `random` alone, so a seed repeats a text.
//
// With `weights` (drill/Weights.h) the characters missed lately come more often: groups draw
// each character by its weight; Koch lessons keep their characters and share the draws out
// by weight (the newest's double share times its own weight); words and abbreviations are
// drawn by the mean weight of their characters, and a callsign is the choice, by that mean,
// among a few made; the user's text goes in its order as ever. Where the weights concerned
// are all even (1), the draws are exactly those without weights: the same seed, the same text.
DrillText composeText(const MaterialChoice& choice, int characters, std::mt19937& random,
                      FilePlace* place = nullptr, const CharWeights* weights = nullptr);

// The built-in lists, for the curious and the tests.
const std::vector<std::string>& commonWords();
const std::vector<std::string>& abbreviationList();
// A callsign made from a real prefix pattern (JA1ABC, 7K3XYZ, W1AW, DL2ABC, ...).
std::string makeCallsign(std::mt19937& random);

// A text as the history keeps it: each item's characters in their plain form, items
// separated by one space.
std::string plainDrillText(const DrillText& text);
