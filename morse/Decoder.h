// Reads the user's hand keying back as characters. It is fed the key's goings down and
// up with the times of their events, and the time now and then while nothing happens, so
// a character is told as soon as the gap after it is long enough. The dot length follows
// the user from the set speed; contact bounce is merged away before anything is judged.
// Plain C++, no kit: the tape, the note page and offline checks all use the same rules.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/Alphabet.h"

struct DecoderOptions {
    int speedCpm = 60;  // the set speed: the dot the tracking starts from (5..300)
    Alphabet alphabet = Alphabet::latin;
    bool adaptive = true;  // false: locked to the set speed
};

// One thing the decoder told: a character, or the space between two words.
struct DecodedItem {
    // The table's label (one character, or "<SK>" for the prosign); "[..--.]" for a code
    // in neither set; " ".
    std::string text;
    bool unknown = false;    // a code the alphabet does not have, shown as its dots and dashes
    bool wordSpace = false;  // text is " "
    // A character: its first mark's start and its last mark's end. A word space: the end
    // of the character before it and the moment its gap became a word gap.
    double startMs = 0.0;
    double endMs = 0.0;

    bool operator==(const DecodedItem&) const = default;
};

// One change of the key in a recording.
struct KeyingEdge {
    double timeMs;
    bool down;
};

class Decoder {
public:
    // The rules' numbers, in dots of the tracked dot length unless named otherwise.
    static constexpr double charGapDots = 2.0;  // a gap this long ends a character...
    static constexpr double wordGapDots = 5.0;  // ...and this long a word
    static constexpr double bounceMs = 10.0;    // marks and gaps shorter are contact bounce...
    static constexpr double bounceDots = 0.3;   // ...or than this fraction of a dot, if less
    static constexpr double minDotMs = 20.0;    // 300 characters a minute
    static constexpr double maxDotMs = 1200.0;  // 5 characters a minute
    // A character that has not ended after this many marks is told as it stands.
    static constexpr std::size_t maxMarks = 32;

    explicit Decoder(const DecoderOptions& options = {});

    // The key's edges, with the times of their events in ms, in order. A second down
    // without an up between (or the reverse) changes nothing; a time earlier than one
    // already given counts as that one; a time that is not finite is ignored.
    void keyDown(double ms);
    void keyUp(double ms);
    void edge(double ms, bool down) { down ? keyDown(ms) : keyUp(ms); }
    // Nothing happened until nowMs: tells the character whose gap is now long enough, and
    // the word space once the gap is a word gap.
    void tick(double nowMs);
    // The keying is over: the last character is told as it stands (a held key is let go
    // at the last time given). No word space follows it.
    void finish();
    // Starts a new session: no output, nothing pending, tracking from the set speed. The
    // speed, alphabet and mode are kept.
    void reset();

    // Changing the speed or the mode starts the tracking again from the set speed.
    void setSpeedCpm(int cpm);  // brought into 5..300
    void setAdaptive(bool adaptive);
    // Characters told from now on use the new set.
    void setAlphabet(Alphabet alphabet) { options_.alphabet = alphabet; }
    const DecoderOptions& options() const { return options_; }

    // For a readout: the tracked dot and dash, and the line between them.
    double dotMs() const { return dotMs_; }
    double dashMs() const { return dashMs_; }
    double thresholdMs() const { return (dotMs_ + dashMs_) / 2.0; }
    double speedCpm() const { return 6000.0 / dotMs_; }
    double wpm() const { return 1200.0 / dotMs_; }  // words of fifty dots
    // The last mark that counted, in tracked dots (0 before the first).
    double lastMarkDots() const { return lastMarkMs_ / dotMs_; }

    // Everything told since the start or reset(), oldest first.
    const std::vector<DecodedItem>& items() const { return items_; }
    // What was told since the last call.
    std::vector<DecodedItem> takeNew();
    // The items' texts in a row: words separated by one space, unknown codes as shown.
    const std::string& text() const { return text_; }

private:
    struct Mark {
        double startMs = 0.0;
        double endMs = 0.0;
        // Read at an older speed: whether it is a dash, and that the gap before it
        // joins it to the mark before, are decided and stay so.
        bool fixed = false;
        bool dash = false;
        double length() const { return endMs - startMs; }
    };

    bool acceptTime(double& ms);
    double bounceLimitMs() const;
    void restartTracking();
    // The open mark is over and out of bounce range: it counts, or it was a blip.
    void settleMark();
    void addMark(const Mark& mark);
    void track(double lengthMs);
    // The gap after the last mark has lasted until ms.
    void gapUntil(double ms);
    // Tells the pending marks before `end`, split into characters (and words) by their gaps.
    void tellMarks(std::size_t end);
    void tellLeadingCharacters();
    // The gap before pending mark i (i >= 1) in dots; 0 when fixed inside a character.
    double gapDotsBefore(std::size_t i) const;
    // A new speed: all pending marks but the newest `fresh` are read at the old one.
    void fixPending(std::size_t fresh);
    void tellCharacter(std::size_t first, std::size_t last);
    void tellWordSpace(double startMs);
    void emit(DecodedItem item);

    DecoderOptions options_;

    double lastTimeMs_;  // the latest time given
    bool keyDown_ = false;
    bool markOpen_ = false;  // a mark began and has not settled yet
    Mark open_;

    std::vector<Mark> pending_;  // marks of the character(s) not told yet
    bool anyMark_ = false;
    double lastEndMs_ = 0.0;  // end of the last mark that counted
    bool wordSpaceDue_ = false;

    std::deque<double> recent_;  // lengths of the last marks, newest last
    double unitMs_;              // the dot that best explains the recent marks
    int driftMarks_ = 0;         // marks running with that dot away from the averaged one
    double dotMs_;
    double dashMs_;
    double dashRatio_;
    double lastMarkMs_ = 0.0;

    std::vector<DecodedItem> items_;
    std::size_t taken_ = 0;
    std::string text_;
};

// A whole recording decoded at once, as the live decoder would have told it.
std::string decodeKeying(const std::vector<KeyingEdge>& edges, const DecoderOptions& options = {});

// The label of a code in the alphabet, or empty when it has none.
std::string_view labelOfCode(std::string_view code, Alphabet alphabet);
