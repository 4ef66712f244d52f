// The judging of a copied text. The typed characters are lined up with the sent ones the
// way random send lines up keyed ones, so a character left out or typed twice costs that
// character only, not the rest of the text.
#include "drill/CopyScore.h"

#include <algorithm>
#include <cstddef>

#include "core/PlainText.h"
#include "morse/MorseCode.h"
#include "morse/Scoring.h"

namespace {

// The sent character's label in plain form, as the answer is typed; none for an index
// outside the table, which nothing typed can match.
std::string plainLabel(int charIndex) {
    if (charIndex < 0 || charIndex >= characterCount) return {};
    return plainText(characterLabel(charIndex));
}

// NaN for none; the mean of the middle two for an even count.
double median(std::vector<double> values) {
    if (values.empty()) return NAN;
    const std::size_t middle = values.size() / 2;
    std::ranges::nth_element(values, values.begin() + static_cast<std::ptrdiff_t>(middle));
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}

}  // namespace

CopyScore scoreCopy(const std::vector<PlayedCharacter>& sent, const std::vector<TypedCharacter>& typed,
                    double typedUntilMs) {
    std::vector<std::string> sentLabels;
    for (const PlayedCharacter& c : sent) sentLabels.push_back(plainLabel(c.charIndex));
    std::vector<const TypedCharacter*> answered;  // the typed characters without the word spaces
    std::vector<std::string> typedLabels;
    for (const TypedCharacter& c : typed) {
        if (c.ch == " ") continue;
        answered.push_back(&c);
        typedLabels.push_back(c.ch);
    }

    CopyScore score;
    score.charsTotal = static_cast<int>(sent.size());
    std::vector<CharResult> results = alignCharacters(sentLabels, typedLabels);
    std::vector<double> responses;
    std::size_t s = 0, t = 0;  // the next sent and typed characters the results stand for
    for (CharResult& result : results) {
        CopyCharResult judged;
        const CharVerdict verdict = result.verdict;
        if (verdict == CharVerdict::right || verdict == CharVerdict::wrong) {
            const TypedCharacter& answer = *answered[t];
            if (verdict == CharVerdict::wrong) {
                judged.typed = answer.ch;
            } else if (answer.atMs <= typedUntilMs) {
                // Typed before its sound ended (a word guessed from its start) counts as at once.
                judged.responseMs = std::max(0.0, answer.atMs - sent[s].endMs);
                responses.push_back(judged.responseMs);
            }
        }
        if (verdict == CharVerdict::right) ++score.charsRight;
        if (verdict != CharVerdict::extra) judged.sentIndex = static_cast<int>(s++);
        if (verdict != CharVerdict::missed) ++t;
        judged.result = std::move(result);
        score.chars.push_back(std::move(judged));
    }
    score.medianResponseMs = median(std::move(responses));
    std::vector<CharResult> verdicts;
    for (const CopyCharResult& c : score.chars) verdicts.push_back(c.result);
    score.weakest = weakestCharacters(verdicts);
    return score;
}
