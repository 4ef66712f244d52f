// The Morse code table: for each character index its code (International for letters,
// digits, Latin punctuation and the SK prosign, Wabun for kana and Japanese punctuation)
// and its on-screen label; fillCode turns a code into time slots.
#include "morse/MorseCode.h"

#include <array>
#include <string_view>

#include "core/PlainText.h"

namespace {

struct CodeRow {
    std::string_view code;  // "." dot, "-" dash
    std::string label;
};

// Indexed by character index. 93/98 and 94/99 share labels but not codes. The signs from
// 100 on share codes with kana (= メ, + ン, & オ) and with the kana set's ） (99): each
// alphabet reads its own.
const std::array<CodeRow, characterCount>& codeTable() {
    static const std::array<CodeRow, characterCount> table{{
        {".-", "Ａ"},      // 0
        {"-...", "Ｂ"},    // 1
        {"-.-.", "Ｃ"},    // 2
        {"-..", "Ｄ"},     // 3
        {".", "Ｅ"},       // 4
        {"..-.", "Ｆ"},    // 5
        {"--.", "Ｇ"},     // 6
        {"....", "Ｈ"},    // 7
        {"..", "Ｉ"},      // 8
        {".---", "Ｊ"},    // 9
        {"-.-", "Ｋ"},     // 10
        {".-..", "Ｌ"},    // 11
        {"--", "Ｍ"},      // 12
        {"-.", "Ｎ"},      // 13
        {"---", "Ｏ"},     // 14
        {".--.", "Ｐ"},    // 15
        {"--.-", "Ｑ"},    // 16
        {".-.", "Ｒ"},     // 17
        {"...", "Ｓ"},     // 18
        {"-", "Ｔ"},       // 19
        {"..-", "Ｕ"},     // 20
        {"...-", "Ｖ"},    // 21
        {".--", "Ｗ"},     // 22
        {"-..-", "Ｘ"},    // 23
        {"-.--", "Ｙ"},    // 24
        {"--..", "Ｚ"},    // 25
        {".-", "イ"},      // 26
        {".-.-", "ロ"},    // 27
        {"-...", "ハ"},    // 28
        {"-.-.", "ニ"},    // 29
        {"-..", "ホ"},     // 30
        {".", "ヘ"},       // 31
        {"..-..", "ト"},   // 32
        {"..-.", "チ"},    // 33
        {"--.", "リ"},     // 34
        {"....", "ヌ"},    // 35
        {"-.--.", "ル"},   // 36
        {".---", "ヲ"},    // 37
        {"-.-", "ワ"},     // 38
        {".-..", "カ"},    // 39
        {"--", "ヨ"},      // 40
        {"-.", "タ"},      // 41
        {"---", "レ"},     // 42
        {"---.", "ソ"},    // 43
        {".--.", "ツ"},    // 44
        {"--.-", "ネ"},    // 45
        {".-.", "ナ"},     // 46
        {"...", "ラ"},     // 47
        {"-", "ム"},       // 48
        {"..-", "ウ"},     // 49
        {"..--", "ノ"},    // 50
        {".-...", "オ"},   // 51
        {"...-", "ク"},    // 52
        {".--", "ヤ"},     // 53
        {"-..-", "マ"},    // 54
        {"-.--", "ケ"},    // 55
        {"--..", "フ"},    // 56
        {"----", "コ"},    // 57
        {"-.---", "エ"},   // 58
        {".-.--", "テ"},   // 59
        {"--.--", "ア"},   // 60
        {"-.-.-", "サ"},   // 61
        {"-.-..", "キ"},   // 62
        {"-..--", "ユ"},   // 63
        {"-...-", "メ"},   // 64
        {"..-.-", "ミ"},   // 65
        {"--.-.", "シ"},   // 66
        {"--..-", "ヒ"},   // 67
        {"-..-.", "モ"},   // 68
        {".---.", "セ"},   // 69
        {"---.-", "ス"},   // 70
        {".-.-.", "ン"},   // 71
        {"..", "゛"},      // 72
        {"..--.", "゜"},   // 73
        {".-..-", "ヰ"},   // 74
        {".--..", "ヱ"},   // 75
        {".----", "１"},   // 76
        {"..---", "２"},   // 77
        {"...--", "３"},   // 78
        {"....-", "４"},   // 79
        {".....", "５"},   // 80
        {"-....", "６"},   // 81
        {"--...", "７"},   // 82
        {"---..", "８"},   // 83
        {"----.", "９"},   // 84
        {"-----", "０"},   // 85
        {".-.-.-", "．"},  // 86
        {"--..--", "，"},  // 87
        {"..--..", "？"},  // 88
        {"-.-.--", "！"},  // 89
        {"-....-", "‐"},   // 90
        {"-..-.", "/"},    // 91
        {".--.-.", "@"},   // 92
        {"-.--.", "（"},   // 93
        {"-.--.-", "）"},  // 94
        {".--.-", "ー"},   // 95
        {".-.-.-", "、"},  // 96
        {".-.-..", "」"},  // 97
        {"-.--.-", "（"},  // 98
        {".-..-.", "）"},  // 99

        // Read only (the decoder's Latin set), never sent: signs hams key most.
        {"-...-", "＝"},     // 100 BT
        {".-.-.", "＋"},     // 101 AR
        {"---...", "："},    // 102
        {".----.", "＇"},    // 103
        {".-..-.", "＂"},    // 104
        {"-.-.-.", "；"},    // 105
        {".-...", "＆"},     // 106
        {"...-..-", "＄"},   // 107
        {"..--.-", "＿"},    // 108
        {"...-.-", "<SK>"},  // 109 SK: a prosign, with no character of its own
    }};
    return table;
}

}  // namespace

void fillCode(MorseCode& entry, int index) {
    const std::string_view code = codeTable()[static_cast<std::size_t>(index)].code;
    entry.charIndex = index;
    entry.elements.clear();
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (i > 0) entry.elements.push_back(0);  // gap between two elements
        const int length = code[i] == '-' ? 3 : 1;
        entry.elements.insert(entry.elements.end(), static_cast<std::size_t>(length), 1);
    }
    entry.elementCount = static_cast<int>(entry.elements.size());
}

const std::string& characterLabel(int index) { return codeTable()[static_cast<std::size_t>(index)].label; }

std::string_view characterCode(int index) { return codeTable()[static_cast<std::size_t>(index)].code; }

std::string shownLabel(std::string_view plain) {
    for (const CodeRow& row : codeTable())
        if (plainText(row.label) == plain) return row.label;
    return std::string(plain);
}
