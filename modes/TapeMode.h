// The paper tape: keyed marks on a tape running right to left under the pen at
// x 590 while the user keys; the wheel, Page Up/Down and Home scroll it, Space clears it.
#pragma once

#include <cstdint>
#include <deque>

#include "modes/ModeFrame.h"
#include "modes/PageKeys.h"
#include "modes/TapeMark.h"

class TapeMode {
public:
    // Marks a tape keeps at most; the next press starts a clean tape.
    static constexpr std::size_t markLimit = 10000;

    explicit TapeMode(std::int32_t nowMs);

    void update(const ModeFrame& frame);
    void draw() const;

    // Newest first.
    const std::deque<TapeMark>& marks() const { return marks_; }
    bool hasOpenMark() const { return !marks_.empty() && marks_.front().open; }
    double scrollOffset() const { return scrollOffset_; }
    bool atLive() const { return atLive_; }

private:
    void shift(double amount);
    void clear();

    std::deque<TapeMark> marks_;
    std::int32_t nowMs_ = 0;
    std::int32_t lastKeyingMs_ = 0;
    PageKeys pageKeys_;
    double scrollOffset_ = 0.0;
    bool atLive_ = true;
};
