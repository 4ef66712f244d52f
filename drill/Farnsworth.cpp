// Farnsworth spacing and the schedule of a text's marks, in milliseconds from its start.
#include "drill/Farnsworth.h"

#include <algorithm>

#include "morse/MorseCode.h"

namespace {

constexpr int slowestCpm = 5;
constexpr double charactersPerWord = 5.0;  // PARIS: 50 dots a word, 5 characters a word

// Lays characters one after another: marks, and the gaps the spacing asks before each.
class Scheduler {
public:
    explicit Scheduler(const Spacing& spacing) : spacing_(spacing) {}

    // `gapMs` before the character unless it is the first; a character with no code is skipped
    // (false).
    bool add(int charIndex, std::size_t item, double gapMs) {
        if (charIndex < 0 || charIndex >= characterCount) return false;
        if (!schedule_.characters.empty()) at_ += gapMs;
        PlayedCharacter played{charIndex, item, at_, at_};
        const std::string_view code = characterCode(charIndex);
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (i > 0) at_ += spacing_.dotMs;
            const double length = (code[i] == '-' ? 3 : 1) * spacing_.dotMs;
            schedule_.marks.push_back({at_, length});
            at_ += length;
        }
        played.endMs = at_;
        schedule_.characters.push_back(played);
        schedule_.lengthMs = at_;
        return true;
    }

    TextSchedule take() { return std::move(schedule_); }

private:
    Spacing spacing_;
    TextSchedule schedule_;
    double at_ = 0.0;
};

}  // namespace

Spacing farnsworthSpacing(int charCpm, int effectiveCpm) {
    const int characterSpeed = std::max(charCpm, slowestCpm);
    const double c = characterSpeed / charactersPerWord;
    const double s = std::clamp(effectiveCpm, slowestCpm, characterSpeed) / charactersPerWord;
    // t: the seconds the 19 dots of gaps of a PARIS take at the effective speed, when its
    // 31 dots of marks run at the character speed.
    const double tMs = 1000.0 * (60.0 * c - 37.2 * s) / (s * c);
    return {6000.0 / characterSpeed, 3.0 * tMs / 19.0, 7.0 * tMs / 19.0};
}

TextSchedule scheduleText(const DrillText& text, const Spacing& spacing) {
    Scheduler scheduler(spacing);
    for (std::size_t item = 0; item < text.items.size(); ++item) {
        double gapMs = spacing.wordGapMs;
        for (const int charIndex : text.items[item]) {
            if (scheduler.add(charIndex, item, gapMs)) gapMs = spacing.charGapMs;
        }
    }
    return scheduler.take();
}

TextSchedule scheduleCharacter(int charIndex, const Spacing& spacing) {
    Scheduler scheduler(spacing);
    scheduler.add(charIndex, 0, 0.0);
    return scheduler.take();
}
