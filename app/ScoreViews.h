// What the scoring and the history tell, on the screen: the result card over the practice
// area when a random-send text is finished or stopped, and the progress page that fills
// the practice area with the sessions' figures and the characters' accuracy.
#pragma once

#include <string>
#include <vector>

#include "app/PageText.h"
#include "core/Assets.h"
#include "core/History.h"
#include "core/Score.h"

// The two series of the progress plot, told apart by colour and by their markers' shapes
// (squares for the share right, diamonds for the speed).
inline constexpr kit::Colour percentColour = 0x1F5FA8;
inline constexpr kit::Colour speedColour = 0xC8641E;

// The figures of one text, on a white card centred over the practice area. setCpm: the
// speed the text was sent at, shown beside the title (none when not positive).
void drawResultCard(const TextScore& score, int setCpm, FontId font, FontId small);

struct ProgressData {
    bool historyOn = true;
    std::vector<ProgressPoint> sessions;  // oldest first, up to 50
    std::vector<CharAccuracy> chars;      // weakest first, the last 30 days, as shown
};

// The history keeps the characters plain; the page shows them as the rest of the screen
// does, full-width, weakest first by those labels.
std::vector<CharAccuracy> charsAsShown(std::vector<CharAccuracy> chars);

// Where the progress plot's points fall. Sessions are placed evenly by their order, not by
// time, so a burst of practice in one evening reads as clearly as a week of single tries.
struct PlotPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PlotPoint&) const = default;
};
struct ProgressPlot {
    int left = 0, top = 0, right = 0, bottom = 0;  // the axes: 0 % on `bottom`, 100 % on `top`
    int speedMax = 0;                              // 字/分 at the top of the right axis
    std::vector<PlotPoint> percent;                // one per session with a share, oldest first
    std::vector<PlotPoint> speed;                  // one per session with a tracked speed
};
ProgressPlot layOutProgressPlot(const std::vector<ProgressPoint>& sessions);

// The whole practice area: the plot of the sessions and the characters weakest first, or
// why there is nothing to show.
void drawProgressPage(const ProgressData& data, FontId font, FontId small);
