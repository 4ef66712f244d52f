// The printing keys by their codes (USB HID usages, as kit::key numbers them).
#include "input/PrintingKeys.h"

#include <algorithm>
#include <array>

namespace {

struct CodeRange {
    int first;
    int last;  // included
};

// clang-format off
constexpr std::array<CodeRange, 14> printing{{
    {4, 39},     // A .. Z, 1 .. 0
    {44, 56},    // Space, - = [ ] \ # ; ' ` , . /
    {84, 87},    // Keypad / * - +
    {89, 99},    // Keypad 1 .. 9, 0, .
    {100, 100},  // the ISO key beside the left Shift (\ or < >)
    {103, 103},  // Keypad =
    {133, 135},  // Keypad , and = (AS400); the Japanese \ _ (ろ)
    {137, 137},  // the Japanese ¥ |
    {176, 177},  // Keypad 00, 000
    {178, 181},  // thousands and decimal separators, currency units
    {182, 185},  // Keypad ( ) { }
    {188, 193},  // Keypad A .. F
    {195, 207},  // Keypad ^ % < > & && | || : # Space @ !
    {215, 215},  // Keypad +/-
}};
// clang-format on

}  // namespace

bool isPrintingKey(int code) {
    return std::ranges::any_of(printing,
                               [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}
