// Kana are worked on as code points: katakana U+30A1..U+30FA lie in the order of the
// syllabary, each voiced kana right after its plain one (the h-row with its half-voiced one
// after that), and hiragana U+3041..U+3096 are the same run 0x60 lower.
#include "core/SentKana.h"

#include <optional>

namespace {

constexpr char32_t voicedMark = 0x309B;      // ゛
constexpr char32_t halfVoicedMark = 0x309C;  // ゜

// The code point of one whole UTF-8 sequence of two to four bytes; none for anything else.
std::optional<char32_t> decode(std::string_view c) {
    if (c.size() < 2 || utf8Length(c, 0) != c.size()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    char32_t cp = byte(0) & (0x7F >> c.size());
    for (std::size_t i = 1; i < c.size(); ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        }
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

struct Split {
    char32_t kana;
    char32_t mark = 0;  // 0: none
};

// A katakana code point as the sent kana and its mark.
Split splitKatakana(char32_t cp) {
    switch (cp) {  // the small ones whose large one is not the next code point
        case 0x30F5:
            return {0x30AB};  // ヵ -> カ
        case 0x30F6:
            return {0x30B1};  // ヶ -> ケ
        case 0x30F4:
            return {0x30A6, voicedMark};  // ヴ -> ウ゛
        default:
            break;
    }
    if (cp >= 0x30F7 && cp <= 0x30FA) return {cp - 0x30F7 + 0x30EF, voicedMark};  // ヷヸヹヺ
    // Small kana, each just before its large one: ァィゥェォ, ッ, ャュョ, ヮ.
    if ((cp >= 0x30A1 && cp <= 0x30A9 && cp % 2 == 1) || cp == 0x30C3 || cp == 0x30E3 || cp == 0x30E5 ||
        cp == 0x30E7 || cp == 0x30EE) {
        return {cp + 1};
    }
    if (cp >= 0x30AC && cp <= 0x30C2 && cp % 2 == 0) return {cp - 1, voicedMark};   // ガ .. ヂ
    if (cp == 0x30C5 || cp == 0x30C7 || cp == 0x30C9) return {cp - 1, voicedMark};  // ヅデド
    if (cp >= 0x30CF && cp <= 0x30DD) {                                             // ハ .. ポ
        const char32_t step = (cp - 0x30CF) % 3;
        if (step == 1) return {cp - 1, voicedMark};
        if (step == 2) return {cp - 2, halfVoicedMark};
    }
    return {cp};
}

}  // namespace

std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > text.size() - at) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    return length;
}

std::string kanaAsSent(std::string_view character) {
    std::optional<char32_t> cp = decode(character);
    if (!cp) return std::string(character);
    if (*cp == 0x3099) cp = voicedMark;  // the combining marks, as the ones that stand alone
    if (*cp == 0x309A) cp = halfVoicedMark;
    if (*cp >= 0x3041 && *cp <= 0x3096) *cp += 0x60;  // hiragana
    if (*cp < 0x30A1 || *cp > 0x30FA) {
        if (*cp != voicedMark && *cp != halfVoicedMark) return std::string(character);
        std::string out;
        append(out, *cp);
        return out;
    }
    const Split split = splitKatakana(*cp);
    std::string out;
    append(out, split.kana);
    if (split.mark != 0) append(out, split.mark);
    return out;
}
