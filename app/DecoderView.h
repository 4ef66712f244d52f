// What the decoder read, on the screen: the characters where each mode has room for them
// (filling the oscillator's page, under the tape's marks, in a strip along the note
// page's foot, beside random send's keyed marks) and a small readout of how it reads.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/Assets.h"
#include "core/Mode.h"
#include "modes/TapeMark.h"
#include "morse/Decoder.h"

// The readout's box ends this far down the practice area; what is drawn over the area
// starts below it.
inline constexpr int readoutBottom = 61;

class DecoderView {
public:
    // Characters kept for drawing; older ones go.
    static constexpr std::size_t itemsKept = 4000;
    // A code the alphabet lacks, drawn as its dots and dashes.
    static constexpr kit::Colour unknownColour = 0x8A2BB0;

    void add(const std::vector<DecodedItem>& items);
    // A fresh page: a mode entered, a tape cleared.
    void clear();
    const std::deque<DecodedItem>& items() const { return items_; }

    // The oscillator: the text wraps across the practice area, the newest line at the foot.
    void drawPage() const;
    // The tape: each character centred under its marks (newest first), moving with them.
    void drawUnderTape(const std::deque<TapeMark>& marks) const;
    // Random send: each character beside its keyed marks (newest first), running down.
    void drawBesideKeyed(const std::deque<TapeMark>& marks) const;
    // The note page: the latest text in a strip along the page's foot, the readout at its right.
    void drawNoteStrip(const Decoder& decoder, FontId small) const;
    // The tracked speed, dot, threshold and last mark, at the practice area's top left.
    void drawReadout(const Decoder& decoder, FontId small) const;

private:
    template <class Place>
    void drawByMarks(const std::deque<TapeMark>& marks, Place place) const;
    void layOutPage();

    struct PageLine {
        std::size_t first = 0, last = 0;  // items [first, last)
    };
    std::deque<DecodedItem> items_;
    std::vector<PageLine> lines_;  // the oscillator's page, laid out as items come
};

// The readout's parts, in the interface language: "60 chars/min  12 WPM",
// "Dot 100 ms  Split 200 ms" and "Last 1.0 dots" (in Japanese "60 字/分  12 WPM", ...).
std::string readoutSpeed(const Decoder& decoder);
std::string readoutDot(const Decoder& decoder);
std::string readoutLastMark(const Decoder& decoder);
