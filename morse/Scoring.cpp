// The scoring of one random-send text. Marks are paired greedily, the closest pairs first
// (overlap, then distance of starts), which keeps every mark in at most one pair and gives
// the same pairs for the same input. Characters are aligned by a table of edit costs
// from the end of both lists, so the one way through is read from the front with the
// preferences taken at each step.
#include "morse/Scoring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// The first index in [0, n) for which `before` does not hold, by halving: for a list in
// order, where `before` holds for a leading run. A list out of order still gets an index
// in range, only not a telling one.
template <class Before>
std::size_t firstNotBefore(std::size_t n, Before before) {
    std::size_t low = 0, high = n;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (before(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

struct Candidate {
    double closeness;  // larger is closer: the overlap in ms, or minus the distance of the starts
    int sent;
    int keyed;
};

// Pairs the candidates closest first, each only while both its marks are still free.
// Equal closeness goes by sent mark, then keyed mark, so the pairs never depend on the
// sort's whims.
void pairClosest(std::vector<Candidate>& candidates, std::vector<int>& keyedOfSent,
                 std::vector<int>& sentOfKeyed) {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.closeness != b.closeness) return a.closeness > b.closeness;
        if (a.sent != b.sent) return a.sent < b.sent;
        return a.keyed < b.keyed;
    });
    for (const Candidate& c : candidates) {
        if (keyedOfSent[c.sent] >= 0 || sentOfKeyed[c.keyed] >= 0) continue;
        keyedOfSent[c.sent] = c.keyed;
        sentOfKeyed[c.keyed] = c.sent;
    }
}

double length(const TimedMark& mark) { return mark.endMs - mark.startMs; }

// The gap the text leaves after a character, in dots.
double followingGapDots(const SentCharacter& c) { return c.groupEnd ? 7.0 : 3.0; }

int lastMark(const SentCharacter& c) { return c.firstMark + c.markCount - 1; }

// NaN for no values, as the score keeps a figure with nothing to measure it by.
double mean(const std::vector<double>& values) {
    if (values.empty()) return NAN;
    double sum = 0.0;
    for (const double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

double rootMeanSquare(const std::vector<double>& values) {
    std::vector<double> squares;
    squares.reserve(values.size());
    for (const double v : values) squares.push_back(v * v);
    return std::sqrt(mean(squares));
}

// The leading sent characters that are scored: all their marks among the sent marks,
// and the last of them ended by scoredUntilMs. A character that is not stops the run,
// so the scored ones are always the text's first ones.
std::size_t scoredCount(const ScoringInput& input) {
    std::size_t count = 0;
    for (const SentCharacter& c : input.sentChars) {
        if (c.firstMark < 0 || c.markCount <= 0) break;
        if (static_cast<std::size_t>(c.firstMark) + static_cast<std::size_t>(c.markCount) >
            input.sentMarks.size()) {
            break;
        }
        if (!(input.sentMarks[static_cast<std::size_t>(lastMark(c))].endMs <= input.scoredUntilMs)) break;
        ++count;
    }
    return count;
}

// The scored characters' marks as they take part in the matching.
struct ScoredMarks {
    std::vector<TimedMark> sent;  // the scored characters' marks, character by character
    std::vector<int> charFirst;   // per scored character, its first mark in `sent`
    std::vector<TimedMark> keyed;
    std::vector<int> keyedOfSent;  // per mark in `sent`, its keyed mark or -1
};

void markFigures(TextScore& score, const ScoredMarks& marks, const std::vector<MarkMatch>& matches,
                 double dotMs) {
    std::vector<double> offsets, lengthErrors, dots, dashes;
    for (const MarkMatch& m : matches) {
        offsets.push_back(m.startOffsetMs);
        lengthErrors.push_back(m.lengthErrorMs);
        const double keyedLength = length(marks.keyed[static_cast<std::size_t>(m.keyed)]);
        const bool dash = length(marks.sent[static_cast<std::size_t>(m.sent)]) > 2.0 * dotMs;
        (dash ? dashes : dots).push_back(keyedLength);
    }
    score.offsetRmsDots = rootMeanSquare(offsets) / dotMs;
    score.offsetMeanDots = mean(offsets) / dotMs;
    score.lengthRmsDots = rootMeanSquare(lengthErrors) / dotMs;
    score.dashDotRatio = mean(dashes) / mean(dots);
}

// The user's gaps between characters whose facing marks were both keyed.
void gapFigures(TextScore& score, const ScoredMarks& marks, const std::vector<SentCharacter>& chars,
                double dotMs) {
    std::vector<double> charGaps, wordGaps;
    for (std::size_t c = 0; c + 1 < marks.charFirst.size(); ++c) {
        const int before =
            marks.keyedOfSent[static_cast<std::size_t>(marks.charFirst[c] + chars[c].markCount - 1)];
        const int after = marks.keyedOfSent[static_cast<std::size_t>(marks.charFirst[c + 1])];
        if (before < 0 || after < 0) continue;
        const double gap = marks.keyed[static_cast<std::size_t>(after)].startMs -
                           marks.keyed[static_cast<std::size_t>(before)].endMs;
        (chars[c].groupEnd ? wordGaps : charGaps).push_back(gap / dotMs);
    }
    score.charGapDots = mean(charGaps);
    score.wordGapDots = mean(wordGaps);
}

}  // namespace

std::vector<std::string> weakestCharacters(const std::vector<CharResult>& chars) {
    struct Tally {
        std::string ch;
        int right = 0;
        int total = 0;
    };
    std::vector<Tally> tallies;  // in order of first appearance
    for (const CharResult& r : chars) {
        if (r.verdict == CharVerdict::extra) continue;
        auto it = std::find_if(tallies.begin(), tallies.end(), [&](const Tally& t) { return t.ch == r.ch; });
        if (it == tallies.end()) it = tallies.insert(tallies.end(), Tally{r.ch});
        ++it->total;
        if (r.verdict == CharVerdict::right) ++it->right;
    }
    std::erase_if(tallies, [](const Tally& t) { return t.right == t.total; });
    std::stable_sort(tallies.begin(), tallies.end(), [](const Tally& a, const Tally& b) {
        // Shares compared as a.right / a.total < b.right / b.total, in whole numbers.
        const long long shareA = static_cast<long long>(a.right) * b.total;
        const long long shareB = static_cast<long long>(b.right) * a.total;
        if (shareA != shareB) return shareA < shareB;
        return a.total - a.right > b.total - b.right;
    });
    std::vector<std::string> weakest;
    for (std::size_t i = 0; i < tallies.size() && i < 5; ++i) weakest.push_back(tallies[i].ch);
    return weakest;
}

std::vector<MarkMatch> matchMarks(const std::vector<TimedMark>& sent, const std::vector<TimedMark>& keyed,
                                  double dotMs) {
    std::vector<int> keyedOfSent(sent.size(), -1), sentOfKeyed(keyed.size(), -1);
    std::vector<Candidate> candidates;

    // Overlaps. The sent marks follow one another without overlapping, so those a keyed
    // mark overlaps are the run just before the first one starting after its end.
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        const TimedMark& key = keyed[k];
        std::size_t s =
            firstNotBefore(sent.size(), [&](std::size_t i) { return sent[i].startMs < key.endMs; });
        while (s-- > 0 && sent[s].endMs > key.startMs) {
            const double overlap =
                std::min(sent[s].endMs, key.endMs) - std::max(sent[s].startMs, key.startMs);
            if (overlap > 0.0) candidates.push_back({overlap, static_cast<int>(s), static_cast<int>(k)});
        }
    }
    pairClosest(candidates, keyedOfSent, sentOfKeyed);

    // The marks left on both sides: starts within a dot, the nearest first.
    candidates.clear();
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (sentOfKeyed[k] >= 0) continue;
        const double startMs = keyed[k].startMs;
        std::size_t s =
            firstNotBefore(sent.size(), [&](std::size_t i) { return sent[i].startMs < startMs - dotMs; });
        for (; s < sent.size() && sent[s].startMs <= startMs + dotMs; ++s) {
            const double distance = std::abs(startMs - sent[s].startMs);
            if (keyedOfSent[s] < 0 && distance <= dotMs) {
                candidates.push_back({-distance, static_cast<int>(s), static_cast<int>(k)});
            }
        }
    }
    pairClosest(candidates, keyedOfSent, sentOfKeyed);

    std::vector<MarkMatch> matches;
    for (std::size_t s = 0; s < sent.size(); ++s) {
        const int k = keyedOfSent[s];
        if (k < 0) continue;
        const TimedMark& key = keyed[static_cast<std::size_t>(k)];
        matches.push_back(
            {static_cast<int>(s), k, key.startMs - sent[s].startMs, length(key) - length(sent[s])});
    }
    return matches;
}

std::vector<CharResult> alignCharacters(const std::vector<std::string>& sent,
                                        const std::vector<std::string>& keyed) {
    enum class Step : std::uint8_t { diagonal, miss, extra };
    const std::size_t n = sent.size(), m = keyed.size();
    const std::size_t width = m + 1;

    // Row i holds, per j, the edits that turn sent[i..] into keyed[j..], and the first step
    // of the cheapest such edit, preferring a pairing, then a miss, then an extra. Only
    // the steps are kept for every cell; the costs need just this row and the one below.
    std::vector<Step> steps((n + 1) * width, Step::extra);
    std::vector<int> row(width), below(width);
    for (std::size_t i = n + 1; i-- > 0;) {
        for (std::size_t j = m + 1; j-- > 0;) {
            int best = (i == n && j == m) ? 0 : INT_MAX;
            Step step = Step::extra;
            if (i < n && j < m) {
                best = below[j + 1] + (sent[i] == keyed[j] ? 0 : 1);
                step = Step::diagonal;
            }
            if (i < n && below[j] + 1 < best) {
                best = below[j] + 1;
                step = Step::miss;
            }
            if (j < m && row[j + 1] + 1 < best) {
                best = row[j + 1] + 1;
                step = Step::extra;
            }
            row[j] = best;
            steps[i * width + j] = step;
        }
        std::swap(row, below);
    }

    std::vector<CharResult> results;
    results.reserve(std::max(n, m));
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        switch (steps[i * width + j]) {
            case Step::diagonal:
                if (sent[i] == keyed[j])
                    results.push_back({sent[i], CharVerdict::right});
                else
                    results.push_back({sent[i], CharVerdict::wrong, keyed[j]});
                ++i;
                ++j;
                break;
            case Step::miss:
                results.push_back({sent[i], CharVerdict::missed});
                ++i;
                break;
            case Step::extra:
                results.push_back({keyed[j], CharVerdict::extra});
                ++j;
                break;
        }
    }
    return results;
}

namespace {

// The part of a text that is scored: its leading characters, and the time keying
// answering them must start before.
struct ScoredPart {
    std::size_t chars = 0;
    double cutOffMs = 0.0;
};

// None when there is nothing to score, or no dot to measure by (not a positive finite number).
std::optional<ScoredPart> scoredPart(const ScoringInput& input) {
    const double dotMs = input.dotMs;
    if (!(std::isfinite(dotMs) && dotMs > 0.0)) return std::nullopt;
    const std::size_t scored = scoredCount(input);
    if (scored == 0) return std::nullopt;
    // Keying after the last scored character's gap belongs to characters not scored yet.
    const SentCharacter& last = input.sentChars[scored - 1];
    return ScoredPart{scored, input.sentMarks[static_cast<std::size_t>(lastMark(last))].endMs +
                                  followingGapDots(last) * dotMs};
}

std::vector<CharResult> judge(const ScoringInput& input, const ScoredPart& part) {
    std::vector<std::string> sentLabels;
    for (std::size_t c = 0; c < part.chars; ++c) sentLabels.push_back(input.sentChars[c].label);
    std::vector<std::string> keyedLabels;
    for (const DecodedItem& item : input.decoded) {
        if (!item.wordSpace && item.startMs < part.cutOffMs) keyedLabels.push_back(item.text);
    }
    return alignCharacters(sentLabels, keyedLabels);
}

TextScore scorePart(const ScoringInput& input, const ScoredPart& part, std::vector<CharResult> chars) {
    TextScore score;
    const double dotMs = input.dotMs;
    const std::size_t scored = part.chars;
    const double cutOffMs = part.cutOffMs;
    for (std::size_t c = 0; c < scored; ++c) {
        const SentCharacter& ch = input.sentChars[c];
        score.sentText += ch.label;
        if (ch.groupEnd && c + 1 < scored) score.sentText += ' ';
    }
    score.chars = std::move(chars);
    score.charsTotal = static_cast<int>(scored);
    score.charsRight =
        static_cast<int>(std::count_if(score.chars.begin(), score.chars.end(),
                                       [](const CharResult& r) { return r.verdict == CharVerdict::right; }));

    ScoredMarks marks;
    for (std::size_t c = 0; c < scored; ++c) {
        const SentCharacter& ch = input.sentChars[c];
        marks.charFirst.push_back(static_cast<int>(marks.sent.size()));
        const auto first = input.sentMarks.begin() + ch.firstMark;
        marks.sent.insert(marks.sent.end(), first, first + ch.markCount);
    }
    std::copy_if(input.keyedMarks.begin(), input.keyedMarks.end(), std::back_inserter(marks.keyed),
                 [&](const TimedMark& mark) { return mark.startMs < cutOffMs; });
    const std::vector<MarkMatch> matches = matchMarks(marks.sent, marks.keyed, dotMs);
    marks.keyedOfSent.assign(marks.sent.size(), -1);
    for (const MarkMatch& m : matches) marks.keyedOfSent[static_cast<std::size_t>(m.sent)] = m.keyed;
    markFigures(score, marks, matches, dotMs);
    gapFigures(score, marks, input.sentChars, dotMs);

    const double spanMs = cutOffMs - marks.sent.front().startMs;
    if (spanMs > 0.0) {
        score.effectiveCpm = score.charsRight * 60000.0 / spanMs;
        score.effectiveWpm = score.effectiveCpm / 5.0;
        score.textCpm = static_cast<double>(scored) * 60000.0 / spanMs;
    }
    score.weakest = weakestCharacters(score.chars);
    return score;
}

}  // namespace

std::vector<CharResult> judgeCharacters(const ScoringInput& input) {
    const std::optional<ScoredPart> part = scoredPart(input);
    return part ? judge(input, *part) : std::vector<CharResult>{};
}

TextScore scoreJudged(const ScoringInput& input, std::vector<CharResult> chars) {
    const std::optional<ScoredPart> part = scoredPart(input);
    return part ? scorePart(input, *part, std::move(chars)) : TextScore{};
}

TextScore scoreText(const ScoringInput& input) {
    const std::optional<ScoredPart> part = scoredPart(input);
    return part ? scorePart(input, *part, judge(input, *part)) : TextScore{};
}

std::vector<CharVerdict> sentVerdicts(const TextScore& score) {
    std::vector<CharVerdict> verdicts;
    for (const CharResult& r : score.chars) {
        if (r.verdict != CharVerdict::extra) verdicts.push_back(r.verdict);
    }
    return verdicts;
}
