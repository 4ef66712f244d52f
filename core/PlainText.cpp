// Full-width forms are three bytes in UTF-8, EF BC 81 (U+FF01, '!') to EF BD 9E (U+FF5E,
// '~'), in the order of ASCII 0x21 to 0x7E; whole sequences only are replaced, so no other
// character, nor bytes that are not UTF-8, can be cut into.
#include "core/PlainText.h"

namespace {

// ASCII for the three bytes at `at`, or 0 when they are not a character we make plain.
char plainOf(std::string_view text, std::size_t at) {
    if (text.size() - at < 3) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (byte(0) == 0xEF && byte(1) == 0xBC && byte(2) >= 0x81 && byte(2) <= 0xBF)
        return static_cast<char>(byte(2) - 0x81 + '!');
    if (byte(0) == 0xEF && byte(1) == 0xBD && byte(2) >= 0x80 && byte(2) <= 0x9E)
        return static_cast<char>(byte(2) - 0x80 + '`');
    if (byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) == 0x90) return '-';
    return 0;
}

}  // namespace

std::string plainText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const char c = plainOf(text, at)) {
            plain += c;
            at += 3;
        } else {
            plain += text[at++];
        }
    }
    return plain;
}
