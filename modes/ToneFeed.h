// Gives a text's marks to the tone as their time nears: each a few frames ahead, so a frame
// that comes late still finds its marks given, and the audio clock times them, not the frames.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/SideTone.h"
#include "core/Millis.h"
#include "drill/Farnsworth.h"

class ToneFeed {
public:
    static constexpr double aheadMs = 120.0;

    // The marks (times from their text's start) sound from startMs on the millis() clock.
    void restart(double startMs) {
        startMs_ = startMs;
        next_ = 0;
    }
    void give(const std::vector<ToneSpan>& marks, std::int32_t nowMs, SideTone& tone) {
        const double now = millis::offset(nowMs, startMs_);
        for (; next_ < marks.size(); ++next_) {
            const ToneSpan& mark = marks[next_];
            if (mark.startMs >= now + aheadMs) break;
            // A frame that came very late: what is left of a mark already begun still sounds.
            const double from = std::max(mark.startMs, now);
            if (mark.endMs() > from) tone.scheduleDemo(startMs_ + from, mark.endMs() - from);
        }
    }
    double startMs() const { return startMs_; }

private:
    double startMs_ = 0.0;
    std::size_t next_ = 0;
};
