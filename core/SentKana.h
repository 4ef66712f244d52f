// Kana the way Morse sends them. Wabun has one sign per katakana and two marks: a voiced or
// half-voiced kana goes as the kana and its mark (ガ as カ゛, パ as ハ゜), small kana as
// large ones (ッ as ツ, ャ as ヤ), and hiragana as the katakana they read as.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes of the UTF-8 character starting at text[at] (at < text.size()): 1 for a byte
// that starts none, or a sequence cut short, so bytes that are not UTF-8 go one by one.
std::size_t utf8Length(std::string_view text, std::size_t at);

// One UTF-8 character as Morse sends it: one or two characters (ガ -> "カ゛"; the combining
// voicing marks as ゛ and ゜). Anything that is not kana comes back as it is.
std::string kanaAsSent(std::string_view character);
