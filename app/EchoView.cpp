// EchoView: the run's progress, the live reading, the answer judged, and the result card.
#include "app/EchoView.h"

#include <algorithm>
#include <cstdio>

#include "app/ScoreViews.h"
#include "core/Text.h"
#include "input/Keymap.h"

namespace {

// Each pattern is marked with N_ and translated with _() where it is used. printed passes
// arguments to snprintf unchecked, so a translation must keep the same conversions in the same
// order, for example %s then %d for startHint.
constexpr const char* startHint = N_("%s or ▶ starts a run of %d items");
constexpr const char* howTo = N_("Listen, then key the item back with the straight key (%s).");
constexpr const char* howJudged = N_("Right: the next item. Wrong: the item again, %d tries at most.");
constexpr const char* itemOf = N_("Item %d of %d");
constexpr const char* firstTime = N_("Right the first time: %d");
constexpr const char* listen = N_("Listen…");
constexpr const char* keyBack = N_("Key it back");
constexpr const char* sentLine = N_("Sent");
constexpr const char* readLine = N_("Read");
constexpr const char* tryOf = N_("Try %d of %d: the item again");
constexpr const char* missed = N_("Missed: on to the next item");
constexpr const char* marksCaption = N_("Sent marks over your marks");
constexpr const char* cardTitle = N_("Echo: %d of %d right the first time");
constexpr const char* runHint = N_("%s ends the run");

constexpr int left = page::margin;
constexpr int right = practiceAreaWidth - page::margin;
// bodyY is the item counter row, centreY the main text, and tapeY the top of the two mark rows.
// Each bar is tapeRow − 4 pixels tall, leaving a 4-pixel gap between the rows.
constexpr int bodyY = 86;
constexpr int centreY = 230;
constexpr int tapeY = 400;
constexpr int tapeRow = 14;

// Only the first key bound to the command in echo's context is named, so the hint shows one key.
// With none bound, the list stays empty.
std::string keyOf(KeyCommand command) {
    std::vector<int> keys = keysFor(KeyContext::echo, command);
    keys.resize(std::min<std::size_t>(keys.size(), 1));
    return keyChoice(keys);
}

template <class... Args>
std::string printed(const char* pattern, Args... args) {
    // Text longer than the buffer is cut short by snprintf rather than overflowing.
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

std::string joined(const std::vector<std::string>& labels) {
    std::string text;
    for (const std::string& l : labels) text += l;
    return text;
}

// The labels in a row from x, each in its own colour: red where it differs from `against`.
void writeLabels(int x, int y, const std::vector<std::string>& labels, const std::vector<std::string>& against,
                 const Pen& pen) {
    // Labels are compared position by position. A label beyond the end of `against` counts as
    // wrong, and labels only in `against` are not shown.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const bool wrong = i >= against.size() || labels[i] != against[i];
        write(x, y, labels[i], wrong ? page::wrongRed : page::ink, pen);
        x += widthOf(labels[i], pen) + 4;
    }
}

// The try's ideal marks above the user's, on one scale.
void drawMarks(const ScoringInput& timing, const Pen& little) {
    // One time span covers both rows, from the earliest start to the latest end. Example: if the
    // space between left and right were 1000 px and the marks ran 0–1200 ms, scale would be about
    // 0.833. A mark from 600 to 660 ms would then run from left+500 to left+550.
    double from = 0.0, to = 0.0;
    bool any = false;
    for (const auto* marks : {&timing.sentMarks, &timing.keyedMarks})
        for (const TimedMark& m : *marks) {
            from = any ? std::min(from, m.startMs) : m.startMs;
            to = any ? std::max(to, m.endMs) : m.endMs;
            any = true;
        }
    // No marks, or a span of zero, draws nothing and avoids dividing by zero.
    if (!any || to <= from) return;
    const double scale = (right - left) / (to - from);
    const auto bar = [&](const TimedMark& m, int y, kit::Colour colour) {
        const int x1 = left + static_cast<int>((m.startMs - from) * scale);
        // Each bar is at least 2 px wide, so a very short mark still shows.
        const int x2 = std::max(x1 + 2, left + static_cast<int>((m.endMs - from) * scale));
        kit::drawBox(x1, y, x2, y + tapeRow - 4, colour, true);
    };
    write(left, tapeY - 22, _(marksCaption), page::muted, little);
    for (const TimedMark& m : timing.sentMarks) bar(m, tapeY, page::ink);
    for (const TimedMark& m : timing.keyedMarks) bar(m, tapeY + tapeRow, page::barFill);
}

void drawAnswered(const EchoMode& echo, const Pen& large, const Pen& little) {
    // Relies on at least one try in the answered phase. The latest try's item index picks the sent
    // labels.
    const EchoMode::Try& last = echo.tries().back();
    const std::vector<std::string> sent = EchoMode::labelsOf(echo.items()[last.item]);
    if (last.right) {
        const std::string text = "✓ " + joined(sent);
        writeCentred(practiceAreaWidth / 2, centreY, text, page::rightGreen, large);
        return;
    }
    // The label column starts 16 px right of the wider caption, so the sent and read rows line up.
    const int labelsAt = left + std::max(widthOf(_(sentLine), little), widthOf(_(readLine), little)) + 16;
    // The small caption sits 6 px lower, nearer the large labels' line.
    write(left, centreY - 36 + 6, _(sentLine), page::muted, little);
    // The sent row is compared with itself, so all of it is drawn in ink.
    writeLabels(labelsAt, centreY - 36, sent, sent, large);
    write(left, centreY + 6, _(readLine), page::muted, little);
    writeLabels(labelsAt, centreY, last.read, sent, large);
    // The note says "missed" once the misses reach triesPerItem or the run has moved past the
    // item. Otherwise it names the next try: after one miss, "Try 2 of …".
    const std::string next = echo.missesOfCurrent() >= EchoMode::triesPerItem || echo.current() != last.item
                                 ? std::string(_(missed))
                                 : printed(_(tryOf), echo.missesOfCurrent() + 1, EchoMode::triesPerItem);
    write(left, centreY + 48, next, page::ink, little);
    drawMarks(last.timing, little);
}

}  // namespace

void drawEcho(const EchoMode& echo, const CopyHeading& heading, const std::string& straightKey, int setCpm,
              const Pen& large, const Pen& little) {
    // The heading is always drawn. The idle and finished phases return early with a page of their
    // own; the others share the counter, a body chosen by phase, and the stop hint.
    drawDrillHeading(heading, large, little);
    const int centre = practiceAreaWidth / 2;
    const int items = static_cast<int>(echo.items().size());
    switch (echo.phase()) {
        case EchoMode::Phase::idle:
            writeCentred(centre, centreY,
                         printed(_(startHint), keyOf(KeyCommand::copyEnter).c_str(),
                                 static_cast<int>(EchoMode::itemsPerRun)),
                         page::ink, large);
            writeCentred(centre, centreY + 46, printed(_(howTo), straightKey.c_str()), page::muted, little);
            writeCentred(centre, centreY + 70, printed(_(howJudged), EchoMode::triesPerItem), page::muted, little);
            return;
        case EchoMode::Phase::finished:
            // Relies on score() holding a value once the run is finished.
            drawResultCard(*echo.score(), setCpm, large.font, little.font,
                           printed(_(cardTitle), echo.rightFirstTime(), echo.itemsTried()));
            return;
        default:
            break;
    }
    // current() counts from zero; it is shown counting from one.
    write(left, bodyY, printed(_(itemOf), static_cast<int>(echo.current()) + 1, items), page::ink, little);
    writeRight(right, bodyY, printed(_(firstTime), echo.rightFirstTime()), page::muted, little);
    switch (echo.phase()) {
        case EchoMode::Phase::playing:
            writeCentred(centre, centreY, _(listen), page::muted, large);
            break;
        case EchoMode::Phase::listening: {
            writeCentred(centre, centreY - 40, _(keyBack), page::muted, little);
            const std::string read = joined(echo.reading());
            // Nothing is drawn under the prompt until something has been read.
            if (!read.empty()) writeCentred(centre, centreY, read, page::ink, large);
            break;
        }
        case EchoMode::Phase::answered:
            drawAnswered(echo, large, little);
            break;
        default:
            break;
    }
    writeCentred(centre, page::hintY, printed(_(runHint), keyOf(KeyCommand::stop).c_str()), page::muted, little);
}
