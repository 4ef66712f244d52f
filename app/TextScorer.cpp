// Live and whole scoring of random send's keying.
#include "app/TextScorer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// The decoder's reading of a finished try's keyed marks.
std::vector<DecodedItem> readMarks(const std::vector<TimedMark>& marks, const DecoderOptions& options) {
    Decoder decoder(options);
    for (const TimedMark& m : marks) {
        decoder.keyDown(m.startMs);
        decoder.keyUp(m.endMs);
    }
    decoder.finish();
    return decoder.items();
}

}  // namespace

TextScore TextScorer::score(const RandomSendMode& mode, const DecoderOptions& options) {
    ScoringInput input = mode.scoringInput();
    input.decoded = readMarks(input.keyedMarks, options);
    input.scoredUntilMs = std::numeric_limits<double>::infinity();
    return scoreText(input);
}

void TextScorer::begin() {
    due_ = 0;
    keyed_ = 0;
    verdicts_.clear();
}

void TextScorer::follow(RandomSendMode& mode, const std::vector<DecodedItem>& told) {
    // Characters come due in order, once all their marks have left the line long enough.
    const double until = mode.tapeMs() - judgeAfterDots * mode.dotMs();
    const std::size_t due = mode.dueCharacters(until, due_);
    const std::size_t keyed = mode.closedKeyedMarks();
    if (due == due_ && keyed == keyed_) return;
    due_ = due;
    keyed_ = keyed;
    if (due == 0) return;

    // Only the last characters judged are looked at again: the cost stays the same however
    // long the text, and the labels on the window are all among them. A few before them are
    // read along but keep their verdicts, so the first one is read with the keying that led
    // into it, as it was in the middle of the window. The keying taken starts after the
    // character before the window ended: a hand a little early is not cut off.
    const std::size_t first = due > liveWindow ? due - liveWindow : 0;
    const std::size_t context = std::min(first, contextChars);
    const std::size_t start = first - context;
    const double from = start == 0 ? -std::numeric_limits<double>::infinity()
                                   : mode.sentMarks()[mode.characterStarts()[start] - 1].offMs;
    ScoringInput window = mode.scoringInput(start, from);
    window.scoredUntilMs = until;
    // What the program's decoder has told of this try so far, moved onto the tape's time.
    for (const DecodedItem& item : told) {
        DecodedItem moved = item;
        moved.startMs = mode.onTape(item.startMs);
        moved.endMs = mode.onTape(item.endMs);
        if (moved.startMs >= from) window.decoded.push_back(std::move(moved));
    }
    const std::vector<CharVerdict> judged = sentVerdicts(scoreText(window));
    verdicts_.resize(first);
    const auto fresh = judged.begin() + static_cast<std::ptrdiff_t>(std::min(context, judged.size()));
    verdicts_.insert(verdicts_.end(), fresh, judged.end());
    mode.setVerdicts(verdicts_);
}
