// The two sets of characters the program sends and reads: Latin letters with digits and
// their punctuation, or the kana (Wabun) with digits and the kana punctuation.
#pragma once

enum class Alphabet { latin, kana };
