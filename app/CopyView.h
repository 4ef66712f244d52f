// Copy practice on the screen: what is being sent and how far, the answer as it is typed,
// and the judged result with the sent text and the answer lined up, a character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/PageText.h"
#include "modes/CopyMode.h"

struct CopyHeading {
    std::string title;    // the material: "Koch lesson 5: K M U R E S", "Words"
    std::string detail;   // the speeds and the play time
    std::string message;  // a problem to tell (the user's text could not be read), or empty
    bool kana = false;    // the next text is in kana: how to type them is told
};

// Where one judged character stands in the result, and which sent character it is.
struct ResultCell {
    int x = 0;
    int y = 0;  // the character's top; what was typed for it goes under it
    int width = 0;
    std::size_t index = 0;  // into the score's chars
};

// The result's characters laid out in rows, an item's characters together, from the row
// `firstRow` on; cells below the result's area are left out. `rows` is set to the rows in all.
std::vector<ResultCell> layOutResult(const CopyScore& score, const CopyMode& copy, int firstRow, int* rows = nullptr);

// The material and the speeds above copy's and echo's pages.
void drawDrillHeading(const CopyHeading& heading, const Pen& large, const Pen& little);

void drawCopy(const CopyMode& copy, const CopyHeading& heading, std::int32_t nowMs, const Pen& large,
              const Pen& little);

// The sent character under the point in the judged result: its index among the sent
// characters, or none.
std::optional<std::size_t> sentCharacterAt(const CopyMode& copy, int x, int y);
