// The plain form of a text the history keeps: Latin letters, digits and punctuation in
// ASCII, so a search for "CQ" finds what the screen shows as "ＣＱ". The screen draws them
// full-width, beside the kana; kana, Japanese punctuation (、」ー) and anything else stay
// as they are, bytes that are not UTF-8 included.
#pragma once

#include <string>
#include <string_view>

// Each full-width form (U+FF01 to U+FF5E) as its ASCII character, and the hyphen the
// Latin set is shown with (U+2010) as '-'.
std::string plainText(std::string_view text);
