// The characters of the Morse table named by what they are: the labels of each set, and the
// entry a label stands for in an alphabet. Tests that expect a set of characters say it in
// these terms, so they hold however the table is ordered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Alphabet.h"
#include "morse/MorseCode.h"

namespace charsets {

// Runs of labels, one UTF-8 character each, in the order the program lists them.
inline constexpr std::string_view latinLetters = "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ";
inline constexpr std::string_view digits = "１２３４５６７８９０";
inline constexpr std::string_view latinSigns = "．，？！‐/@（）";
// The kana in iroha order and the two voicing marks; ヰ and ヱ are chosen on their own.
inline constexpr std::string_view kana =
    "イロハニホヘトチリヌルヲワカヨタレソツネナラムウノオクヤマケフコエテアサキユメミシヒモセスン゛゜";
inline constexpr std::string_view wiWe = "ヰヱ";
inline constexpr std::string_view kanaSigns = "ー、」（）";
// Read in Latin, never sent: the signs hams key most. The SK prosign, read with them, has a
// label of its own ("<SK>").
inline constexpr std::string_view hamSigns = "＝＋：＇＂；＆＄＿";

// The labels of a run, one per UTF-8 character.
inline std::vector<std::string> labelsOf(std::string_view run) {
    std::vector<std::string> labels;
    for (const char c : run) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) labels.emplace_back();
        labels.back() += c;
    }
    return labels;
}

// The one table entry that shows `label` in `alphabet`; -1 if there is none, or more than one.
// The brackets have an entry in each alphabet: the International code's in Latin, Wabun's in
// kana.
inline int indexOf(std::string_view label, Alphabet alphabet) {
    struct Bracket {
        std::string_view label;
        Alphabet alphabet;
        std::string_view code;
    };
    static constexpr Bracket brackets[] = {
        {"（", Alphabet::latin, "-.--."},
        {"）", Alphabet::latin, "-.--.-"},
        {"（", Alphabet::kana, "-.--.-"},
        {"）", Alphabet::kana, ".-..-."},
    };
    std::string_view code;
    for (const Bracket& b : brackets)
        if (b.label == label && b.alphabet == alphabet) code = b.code;
    int found = -1;
    for (int index = 0; index < characterCount; ++index) {
        if (characterLabel(index) != label || (!code.empty() && characterCode(index) != code)) continue;
        if (found >= 0) return -1;
        found = index;
    }
    return found;
}

// The entries of a run of labels in `alphabet`, in the run's order (-1 where indexOf finds none).
inline std::vector<int> indicesOf(std::string_view run, Alphabet alphabet) {
    std::vector<int> indices;
    for (const std::string& label : labelsOf(run)) indices.push_back(indexOf(label, alphabet));
    return indices;
}

}  // namespace charsets
