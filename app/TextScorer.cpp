// Live and whole scoring of random send's keying, from one reading of it.
#include "app/TextScorer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

void TextScorer::begin(const DecoderOptions& options) {
    following_ = true;
    reading_ = Decoder(options);
    given_ = 0;
    due_ = 0;
    told_ = 0;
    results_.clear();
    resultOf_.clear();
    verdicts_.clear();
}

void TextScorer::read(const RandomSendMode& mode) {
    const std::vector<TimedMark>& keyed = mode.keyedTimes();
    for (; given_ < keyed.size() && !std::isnan(keyed[given_].endMs); ++given_) {
        reading_.keyDown(keyed[given_].startMs);
        reading_.keyUp(keyed[given_].endMs);
    }
    // A mark still open is given whole as it closes; until then the reading's time stands
    // at its start, so the gap before it ends there and no character is told through it.
    reading_.tick(given_ < keyed.size() ? keyed[given_].startMs : mode.tapeMs());
}

void TextScorer::follow(RandomSendMode& mode) {
    if (!following_) return;
    read(mode);
    // Characters come due in order, once all their marks have left the line long enough.
    const double until = mode.tapeMs() - judgeAfterDots * mode.dotMs();
    const std::size_t due = mode.dueCharacters(until, due_);
    if (due == due_ && reading_.items().size() == told_) return;
    judge(mode, due, until);
}

TextScore TextScorer::finish(RandomSendMode& mode) {
    if (!following_) return {};
    following_ = false;
    read(mode);
    reading_.finish();
    constexpr double all = std::numeric_limits<double>::infinity();
    judge(mode, mode.dueCharacters(all, due_), all);
    ScoringInput whole = mode.scoringInput();
    whole.scoredUntilMs = all;
    return scoreJudged(whole, results_);
}

void TextScorer::judge(RandomSendMode& mode, std::size_t due, double untilMs) {
    due_ = due;
    told_ = reading_.items().size();
    if (due == 0) return;

    // Only the last characters judged are looked at again: the cost stays the same however
    // long the text, and the labels on the window are all among them. A few before them are
    // read along but keep their verdicts, so the first one is read with the keying that led
    // into it, as it was in the middle of the window. The keying taken starts after the
    // character before the window ended: a hand a little early is not cut off. No character
    // is passed over unjudged: after a jump of many (the tape scrolled on) all are judged.
    const std::size_t first = std::min(due > liveWindow ? due - liveWindow : 0, resultOf_.size());
    const std::size_t context = std::min(first, contextChars);
    const std::size_t start = first - context;
    const double from = start == 0 ? -std::numeric_limits<double>::infinity()
                                   : mode.sentMarks()[mode.characterStarts()[start] - 1].offMs;
    // Its characters only: the keyed marks count in the figures, at the end.
    ScoringInput window = mode.scoringInput(start, std::numeric_limits<double>::infinity());
    window.scoredUntilMs = untilMs;
    const std::vector<DecodedItem>& items = reading_.items();
    const auto fromItem =
        std::lower_bound(items.begin(), items.end(), from,
                         [](const DecodedItem& item, double ms) { return item.startMs < ms; });
    window.decoded.assign(fromItem, items.end());
    const std::vector<CharResult> judged = judgeCharacters(window);

    // The results from the window's first character on are replaced, with the extras keyed
    // after the character before it.
    results_.resize(first == 0 ? 0 : resultOf_[first - 1] + 1);
    resultOf_.resize(first);
    verdicts_.resize(first);
    std::size_t sent = 0;  // the window's sent characters passed
    for (const CharResult& r : judged) {
        const bool extra = r.verdict == CharVerdict::extra;
        if (sent >= context) {
            if (!extra) {
                resultOf_.push_back(results_.size());
                verdicts_.push_back(r.verdict);
            }
            results_.push_back(r);
        }
        if (!extra) ++sent;
    }
    mode.setVerdicts(verdicts_);
}
