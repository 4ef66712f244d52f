// Live and whole scoring of random send's keying.
#include "app/TextScorer.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<DecodedItem> readMarks(const std::vector<TimedMark>& marks, const DecoderOptions& options,
                                   std::optional<double> nowMs) {
    Decoder decoder(options);
    for (const TimedMark& m : marks) {
        decoder.keyDown(m.startMs);
        decoder.keyUp(m.endMs);
    }
    if (nowMs) {
        decoder.tick(*nowMs);
    } else {
        decoder.finish();
    }
    return decoder.items();
}

TextScore TextScorer::score(const RandomSendMode& mode, const DecoderOptions& options) {
    ScoringInput input = mode.scoringInput();
    input.decoded = readMarks(input.keyedMarks, options, std::nullopt);
    input.scoredUntilMs = std::numeric_limits<double>::infinity();
    return scoreText(input);
}

void TextScorer::follow(RandomSendMode& mode, const DecoderOptions& options) {
    if (mode.attempt() != attempt_) {
        attempt_ = mode.attempt();
        due_ = 0;
        keyed_ = 0;
        verdicts_.clear();
    }
    ScoringInput input = mode.scoringInput();
    const double until = mode.clockMs() - judgeAfterDots * input.dotMs;
    // Characters come due in order, once all their marks have left the line long enough.
    std::size_t due = 0;
    while (due < input.sentChars.size()) {
        const SentCharacter& c = input.sentChars[due];
        const auto last = static_cast<std::size_t>(c.firstMark + c.markCount - 1);
        if (last >= input.sentMarks.size() || input.sentMarks[last].endMs > until) break;
        ++due;
    }
    if (due == due_ && input.keyedMarks.size() == keyed_) return;
    due_ = due;
    keyed_ = input.keyedMarks.size();
    if (due == 0) return;

    // Only the last characters judged are looked at again: the cost stays the same however
    // long the text, and the labels on the window are all among them.
    const std::size_t first = due > liveWindow ? due - liveWindow : 0;
    const int firstMark = input.sentChars[first].firstMark;
    const double from = input.sentMarks[static_cast<std::size_t>(firstMark)].startMs - input.dotMs;
    ScoringInput window;
    window.dotMs = input.dotMs;
    window.scoredUntilMs = until;
    window.sentMarks.assign(input.sentMarks.begin() + firstMark, input.sentMarks.end());
    for (std::size_t i = first; i < input.sentChars.size(); ++i) {
        SentCharacter c = input.sentChars[i];
        c.firstMark -= firstMark;
        window.sentChars.push_back(std::move(c));
    }
    std::copy_if(input.keyedMarks.begin(), input.keyedMarks.end(), std::back_inserter(window.keyedMarks),
                 [from](const TimedMark& m) { return m.startMs >= from; });
    window.decoded = readMarks(window.keyedMarks, options, mode.clockMs());
    const std::vector<CharVerdict> judged = sentVerdicts(scoreText(window));
    verdicts_.resize(first);
    verdicts_.insert(verdicts_.end(), judged.begin(), judged.end());
    mode.setVerdicts(verdicts_);
}
