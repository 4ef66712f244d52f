// Drills that chase weak characters: each character's weight from how often the history
// has it wrong or missed lately, and draws that follow the weights. Plain C++: the history's
// counts in, weights by character index (morse/MorseCode.h) out, the randomness injected.
#pragma once

#include <array>
#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/History.h"
#include "morse/MorseCode.h"

// How far back the history is read for the weights.
inline constexpr int weightWindowDays = 30;
// The weight of a character never judged right.
inline constexpr double heaviestWeight = 3.0;

// A character's weight from its counts: 1 + 2 x the share wrong or missed. So a character
// never judged, or always right, has the even weight 1; one missed half the time 2; one never
// right 3. Straight, so a little progress on a weak character shows at once in its draws.
double missWeight(int total, int missed);

// A character kept plain with its weight, for showing.
struct HeavyChar {
    std::string ch;  // plain
    double weight = 1.0;

    bool operator==(const HeavyChar&) const = default;
};

class CharWeights {
public:
    // Every character even.
    CharWeights() { weights_.fill(1.0); }
    // From the history's counts, matched to the characters by their plain form
    // (core/PlainText.h); a plain form two characters share (a bracket of both alphabets)
    // weighs on both. Counts no character has the plain form of are passed over.
    static CharWeights fromRecords(std::span<const CharMisses> records);

    // 1 for an index outside 0 .. characterCount - 1.
    double of(int index) const;
    // Brought within 1 .. heaviestWeight (not a number: 1); an index out of range is passed over.
    void set(int index, double weight);
    // Every one of `indices` weighs 1: draws among them go exactly as without weights.
    bool evenOver(std::span<const int> indices) const;
    // The characters heavier than 1, each plain form once, heaviest first, then by text.
    std::vector<HeavyChar> heavy() const;

private:
    std::array<double, characterCount> weights_{};
};

// An index 0 .. weights.size() - 1, each as likely as its share of the sum (weights positive,
// at least one). One 32-bit draw, mapped here, so a seed gives the same choice everywhere.
std::size_t pickWeighted(std::mt19937& random, std::span<const double> weights);

// A place in `pool` (not empty): by pickIndex when there are no weights or the pool's are all
// even, so a seed gives the text it gave before weights; else by the characters' weights.
std::size_t pickCharacter(std::mt19937& random, std::span<const int> pool, const CharWeights* weights);

// The mean weight of a group or word's characters (1 for none).
double meanWeight(std::span<const int> item, const CharWeights& weights);
