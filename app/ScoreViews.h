// What the scoring and the history tell, on the screen: the result card over the practice
// area when a random-send text is finished or stopped, and the progress page that fills
// the practice area with the sessions' figures and the characters' accuracy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/PageText.h"
#include "core/Assets.h"
#include "core/History.h"
#include "core/Score.h"
#include "drill/Weights.h"

// The two series of the progress plot, told apart by colour and by their markers' shapes
// (squares for the share right, diamonds for the speed).
inline constexpr kit::Colour percentColour = 0x1F5FA8;
inline constexpr kit::Colour speedColour = 0xC8641E;

// The figures of one text, on a white card over the practice area below the decoder's
// readout. setCpm: the speed the text was sent at, shown beside the title (none when not
// positive). `title`: the card's own heading in place of "Result" (empty: "Result").
// The sent text shows from its line `scrolledLines` on when it needs more lines than fit.
void drawResultCard(const TextScore& score, int setCpm, FontId font, FontId small,
                    const std::string& title = {}, int scrolledLines = 0);
// How many of the sent text's lines the card cannot show at once: how far it scrolls.
int resultCardScrollLimit(const TextScore& score, int setCpm, FontId font);

// The modes the progress page counts as sending: both are the straight key's, the text
// played or shown and keyed back, so their shares and characters measure one skill.
inline constexpr Mode sendingModes[] = {Mode::randomSend, Mode::echo};

// What the progress page shows of sending (random send's tries and echo's runs, as one
// series) and of copying.
struct ProgressData {
    bool historyOn = true;
    std::vector<ProgressPoint> sessions;    // keyed texts and runs, oldest first, up to 50
    std::vector<CharAccuracy> chars;        // ... their characters, weakest first, the last 30 days, as shown
    std::vector<ProgressPoint> copied;      // copied texts, oldest first, up to 50
    std::vector<CharAccuracy> copiedChars;  // ... their characters, likewise

    // The weights new texts are drawn by now, heaviest first: sending's and copying's, as
    // CharWeights::heavy() gives them; weightsOn false while the drills do not chase weak
    // characters.
    bool weightsOn = false;
    std::vector<HeavyChar> sendWeights{};
    std::vector<HeavyChar> copyWeights{};
};

// The page's figures from the history: sending's and copying's latest 50 scored sessions,
// and their characters since `sinceUnixMs`, as shown. A text the key never pressed on was no
// try, and is left out of both.
ProgressData progressData(const HistoryStore& history, std::int64_t sinceUnixMs);

// The progress page's line of the weights: each kind's heavier characters as the screen
// shows them, as many as fit in `room` pixels of `pen`, the rest as "…".
std::string weightsLine(const ProgressData& data, const Pen& pen, int room);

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
    std::vector<PlotPoint> speed;                  // one per session with a speed
    bool operator==(const ProgressPlot&) const = default;
};
// One plot with the room of the whole page.
ProgressPlot layOutProgressPlot(const std::vector<ProgressPoint>& sessions);

// The page's plots: one for each of sending and copying that has texts. One alone has the
// room of both; two share it, sending's above, each half as tall, so the characters' rows
// below them keep their room.
struct ProgressPlots {
    std::optional<ProgressPlot> sent;
    std::optional<ProgressPlot> copied;
};
ProgressPlots layOutProgressPlots(const ProgressData& data);

// The whole practice area: the plots of the texts and the characters weakest first, sending
// and copying each under its own caption, and the weights under them; or why there is
// nothing to show.
void drawProgressPage(const ProgressData& data, FontId font, FontId small);
