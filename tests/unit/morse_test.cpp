// The Morse code table: every index's code, slot count and label, the shape rules
// every code obeys, and the indices that share a code but keep their own entries (the
// signs only read among them).
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "core/PlainText.h"
#include "morse/MorseCode.h"

namespace {

// One expected entry for a character index: its screen label, its code written as dots and dashes,
// and the slot count that `fillCode` must produce for it.
struct Row {
    int index;
    const char* label;
    const char* code;  // "." dot, "-" dash
    int slots;
};

// Each row's index must match its position. The loop at 86 reads the index from the row, so a row
// out of place fails there against the wrong character.
const Row rows[firstReadOnly] = {
    {0, "Ａ", ".-", 5},       {1, "Ｂ", "-...", 9},     {2, "Ｃ", "-.-.", 11},    {3, "Ｄ", "-..", 7},
    {4, "Ｅ", ".", 1},        {5, "Ｆ", "..-.", 9},     {6, "Ｇ", "--.", 9},      {7, "Ｈ", "....", 7},
    {8, "Ｉ", "..", 3},       {9, "Ｊ", ".---", 13},    {10, "Ｋ", "-.-", 9},     {11, "Ｌ", ".-..", 9},
    {12, "Ｍ", "--", 7},      {13, "Ｎ", "-.", 5},      {14, "Ｏ", "---", 11},    {15, "Ｐ", ".--.", 11},
    {16, "Ｑ", "--.-", 13},   {17, "Ｒ", ".-.", 7},     {18, "Ｓ", "...", 5},     {19, "Ｔ", "-", 3},
    {20, "Ｕ", "..-", 7},     {21, "Ｖ", "...-", 9},    {22, "Ｗ", ".--", 9},     {23, "Ｘ", "-..-", 11},
    {24, "Ｙ", "-.--", 13},   {25, "Ｚ", "--..", 11},   {26, "イ", ".-", 5},      {27, "ロ", ".-.-", 11},
    {28, "ハ", "-...", 9},    {29, "ニ", "-.-.", 11},   {30, "ホ", "-..", 7},     {31, "ヘ", ".", 1},
    {32, "ト", "..-..", 11},  {33, "チ", "..-.", 9},    {34, "リ", "--.", 9},     {35, "ヌ", "....", 7},
    {36, "ル", "-.--.", 15},  {37, "ヲ", ".---", 13},   {38, "ワ", "-.-", 9},     {39, "カ", ".-..", 9},
    {40, "ヨ", "--", 7},      {41, "タ", "-.", 5},      {42, "レ", "---", 11},    {43, "ソ", "---.", 13},
    {44, "ツ", ".--.", 11},   {45, "ネ", "--.-", 13},   {46, "ナ", ".-.", 7},     {47, "ラ", "...", 5},
    {48, "ム", "-", 3},       {49, "ウ", "..-", 7},     {50, "ノ", "..--", 11},   {51, "オ", ".-...", 11},
    {52, "ク", "...-", 9},    {53, "ヤ", ".--", 9},     {54, "マ", "-..-", 11},   {55, "ケ", "-.--", 13},
    {56, "フ", "--..", 11},   {57, "コ", "----", 15},   {58, "エ", "-.---", 17},  {59, "テ", ".-.--", 15},
    {60, "ア", "--.--", 17},  {61, "サ", "-.-.-", 15},  {62, "キ", "-.-..", 13},  {63, "ユ", "-..--", 15},
    {64, "メ", "-...-", 13},  {65, "ミ", "..-.-", 13},  {66, "シ", "--.-.", 15},  {67, "ヒ", "--..-", 15},
    {68, "モ", "-..-.", 13},  {69, "セ", ".---.", 15},  {70, "ス", "---.-", 17},  {71, "ン", ".-.-.", 13},
    {72, "゛", "..", 3},      {73, "゜", "..--.", 13},  {74, "ヰ", ".-..-", 13},  {75, "ヱ", ".--..", 13},
    {76, "１", ".----", 17},  {77, "２", "..---", 15},  {78, "３", "...--", 13},  {79, "４", "....-", 11},
    {80, "５", ".....", 9},   {81, "６", "-....", 11},  {82, "７", "--...", 13},  {83, "８", "---..", 15},
    {84, "９", "----.", 17},  {85, "０", "-----", 19},  {86, "．", ".-.-.-", 17}, {87, "，", "--..--", 19},
    {88, "？", "..--..", 15}, {89, "！", "-.-.--", 19}, {90, "‐", "-....-", 15},  {91, "/", "-..-.", 13},
    {92, "@", ".--.-.", 17},  {93, "（", "-.--.", 15},  {94, "）", "-.--.-", 19}, {95, "ー", ".--.-", 15},
    {96, "、", ".-.-.-", 17}, {97, "」", ".-.-..", 15}, {98, "（", "-.--.-", 19}, {99, "）", ".-..-.", 15},
};

// The signs only read, never sent.
const Row readOnlyRows[characterCount - firstReadOnly] = {
    {100, "＝", "-...-", 13},    {101, "＋", ".-.-.", 13},   {102, "：", "---...", 17},
    {103, "＇", ".----.", 19},   {104, "＂", ".-..-.", 15},  {105, "；", "-.-.-.", 17},
    {106, "＆", ".-...", 11},    {107, "＄", "...-..-", 17}, {108, "＿", "..--.-", 17},
    {109, "<SK>", "...-.-", 15},
};

// A dot is 1, a dash 1 1 1, and one 0 slot separates two elements.
std::vector<int> slotsOf(const std::string& code) {
    // Slots are built element by element. A 0 goes in before every element except the first, then
    // three 1s for a dash or one 1 for any other character. For example, "-." gives 1 1 1 0 1,
    // which is 5 slots.
    std::vector<int> slots;
    for (char c : code) {
        if (!slots.empty()) slots.push_back(0);
        slots.insert(slots.end(), c == '-' ? 3 : 1, 1);
    }
    return slots;
}

// Each call fills a fresh entry, so every check starts from the empty state that the next test
// pins down.
MorseCode filled(int index) {
    MorseCode entry;
    fillCode(entry, index);
    return entry;
}

}  // namespace

TEST(MorseCode, NewEntryIsEmpty) {
    MorseCode entry;
    EXPECT_TRUE(entry.elements.empty());
    EXPECT_EQ(entry.elementCount, 0);
    EXPECT_EQ(entry.charIndex, -1);
}

// ".-" is one dot, a gap and a dash, which makes 1 + 1 + 3 = 5 slots.
TEST(MorseCode, WorkedExampleA) { EXPECT_EQ(filled(0).elements, (std::vector<int>{1, 0, 1, 1, 1})); }

TEST(MorseCode, EveryRowMatchesTheTable) {
    // Spans over both tables let one loop cover the sent indices and the read-only ones.
    for (const auto& table : {std::span<const Row>(rows), std::span<const Row>(readOnlyRows)}) {
        for (const Row& row : table) {
            SCOPED_TRACE("index " + std::to_string(row.index) + " " + row.label + " " + row.code);
            const MorseCode entry = filled(row.index);
            EXPECT_EQ(entry.charIndex, row.index);
            // The count field and the vector length are checked separately, so the two must agree
            // with each other as well as with the table. For example, "-.-." has four elements and
            // three gaps: 3+1+3+1 = 8, plus 3 = 11.
            EXPECT_EQ(entry.elementCount, row.slots);
            EXPECT_EQ(static_cast<int>(entry.elements.size()), row.slots);
            EXPECT_EQ(entry.elements, slotsOf(row.code));
            EXPECT_EQ(characterLabel(row.index), row.label);
            EXPECT_EQ(characterCode(row.index), row.code);
        }
    }
}

TEST(MorseCode, EveryCodeHasTheShapeOfDotsAndDashes) {
    for (int index = 0; index < characterCount; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        const std::vector<int> slots = filled(index).elements;
        ASSERT_FALSE(slots.empty());
        EXPECT_EQ(slots.front(), 1);
        EXPECT_EQ(slots.back(), 1);
        int run = 0;
        // The loop runs one step past the end, so the final run of 1s is closed and checked like
        // the others.
        for (std::size_t i = 0; i <= slots.size(); ++i) {
            if (i < slots.size() && slots[i] == 1) {
                ++run;
                continue;
            }
            // Only at a 0 that has a slot after it: the next slot must not be 0, so no gap is
            // doubled. The first and last slots were already checked to be 1.
            if (i + 1 < slots.size()) {
                EXPECT_NE(slots[i + 1], 0) << "two 0 slots at " << i;
            }
            // For example, 1 1 1 0 1 closes a run of 3 at i = 3 and a run of 1 at i = 5.
            EXPECT_TRUE(run == 1 || run == 3) << "run of " << run << " ending at " << i;
            run = 0;
        }
    }
}

// Indices with the same code stay distinct: filling either one records its own index and label,
// not the other's.
TEST(MorseCode, SharedCodesKeepTheirOwnEntries) {
    struct Pair {
        int a, b;
        const char* labelA;
        const char* labelB;
    };
    const Pair pairs[] = {
        {0, 26, "Ａ", "イ"},   {8, 72, "Ｉ", "゛"},   {86, 96, "．", "、"},  {36, 93, "ル", "（"},
        {4, 31, "Ｅ", "ヘ"},   {94, 98, "）", "（"},  {64, 100, "メ", "＝"}, {71, 101, "ン", "＋"},
        {51, 106, "オ", "＆"}, {99, 104, "）", "＂"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::to_string(p.a) + " / " + std::to_string(p.b));
        const MorseCode a = filled(p.a);
        const MorseCode b = filled(p.b);
        EXPECT_EQ(a.elements, b.elements);
        EXPECT_EQ(a.charIndex, p.a);
        EXPECT_EQ(b.charIndex, p.b);
        EXPECT_EQ(characterLabel(p.a), p.labelA);
        EXPECT_EQ(characterLabel(p.b), p.labelB);
    }
}

// The reverse case. Indices 93 and 98 share a label, as do 94 and 99, but each pair has different
// codes, so a label alone cannot identify an index.
TEST(MorseCode, SharedLabelsKeepTheirOwnCodes) {
    EXPECT_EQ(characterLabel(93), characterLabel(98));
    EXPECT_EQ(characterLabel(94), characterLabel(99));
    EXPECT_NE(filled(93).elements, filled(98).elements);
    EXPECT_NE(filled(94).elements, filled(99).elements);
}

// The prosign SK has no character of its own: its label is the token "<SK>".
TEST(MorseCode, HalfWidthLabelsAreSingleBytes) {
    EXPECT_EQ(characterLabel(91), "/");
    EXPECT_EQ(characterLabel(92), "@");
    EXPECT_EQ(characterLabel(109), "<SK>");
    // Every label other than the two ASCII signs and the prosign token must be exactly three bytes
    // long.
    for (int index = 0; index < characterCount; ++index) {
        if (index == 91 || index == 92 || index == 109) continue;
        EXPECT_EQ(characterLabel(index).size(), 3u) << "index " << index << " is not full-width";
    }
}

// The history keeps each label plain: one ASCII character for the Latin letters, the digits
// and the punctuation (both sets' brackets, which share a label), the kana set's own and SK's
// <SK> as they are; and the plain form leads back to the label the screen shows.
TEST(MorseCode, EveryLabelHasAPlainFormThatLeadsBackToIt) {
    for (int index = 0; index < characterCount; ++index) {
        SCOPED_TRACE("index " + std::to_string(index));
        const std::string& label = characterLabel(index);
        const std::string plain = plainText(label);
        // Indices 26 to 75 and 95 to 97 keep their label as their plain form. Every other label,
        // except "<SK>", must become one printable ASCII character, strictly between space and
        // DEL.
        const bool kana = (index >= 26 && index <= 75) || (index >= 95 && index <= 97);
        if (kana || label == "<SK>") {
            EXPECT_EQ(plain, label);
        } else {
            ASSERT_EQ(plain.size(), 1u) << plain;
            EXPECT_TRUE(plain[0] > ' ' && plain[0] < 0x7F) << plain;
        }
        // `shownLabel` must invert `plainText` for every index. This holds for 93 and 98 even
        // though both have one plain form, because their labels are identical.
        EXPECT_EQ(shownLabel(plain), label);
    }
    // Index 90 and index 98 are pinned to their exact plain characters, beyond the one-character
    // rule.
    EXPECT_EQ(plainText(characterLabel(90)), "-");
    EXPECT_EQ(plainText(characterLabel(98)), "(");
    // What no label has, as an extra keyed as an unknown code, is shown as it is kept.
    EXPECT_EQ(shownLabel("[..--]"), "[..--]");
    EXPECT_EQ(shownLabel("a"), "a");
}
