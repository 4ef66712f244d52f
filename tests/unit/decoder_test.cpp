// The decoder on small keyings made to measure: both alphabets read back, characters
// told on the tick without a next press, the word space told once, contact bounce
// merged, the dot following the user across speed changes without settling on a wrong
// one, the locked mode, and what odd input does.
#include "morse/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morse/MorseCode.h"
#include "tests/unit/CharacterSets.h"

namespace {

// Builds a keying: marks and gaps in dots of the current speed, times in ms.
class Keying {
public:
    explicit Keying(int cpm, double startMs = 1000.0) : t_(startMs) { speed(cpm); }

    Keying& speed(int cpm) {
        dotMs_ = 6000.0 / cpm;
        return *this;
    }
    // How the hand keys: dash and element gap in dots.
    Keying& hand(double dash, double elementGap) {
        dash_ = dash;
        elementGap_ = elementGap;
        return *this;
    }
    // Morse written out: characters separated by one space, words by " / ".
    Keying& morse(std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '/') {
                gapDots_ = 7.0;
            } else if (c == ' ') {
                if (gapDots_ < 3.0) gapDots_ = 3.0;
            } else {
                mark(c == '-' ? dash_ : 1.0);
                gapDots_ = elementGap_;
            }
        }
        gapDots_ = std::max(gapDots_, 3.0);
        return *this;
    }
    // Capital letters and spaces, by the table's codes.
    Keying& letters(std::string_view text) {
        for (const char c : text) {
            if (c == ' ') {
                morse("/");
            } else {
                morse(characterCode(c - 'A'));
                morse(" ");
            }
        }
        return *this;
    }
    // One mark of `dots`, after the gap that is due.
    Keying& mark(double dots) {
        if (!edges_.empty()) t_ += gapDots_ * dotMs_;
        edges_.push_back({t_, true});
        t_ += dots * dotMs_;
        edges_.push_back({t_, false});
        return *this;
    }
    // Raw edges, down and up by turns starting with a down, each `steps` ms after the one
    // before (the first after the end of the keying so far).
    Keying& raw(std::initializer_list<double> steps) {
        bool down = true;
        for (const double ms : steps) {
            t_ += ms;
            edges_.push_back({t_, down});
            down = !down;
        }
        gapDots_ = 0.0;
        return *this;
    }

    const std::vector<KeyingEdge>& edges() const { return edges_; }
    double endMs() const { return t_; }

private:
    std::vector<KeyingEdge> edges_;
    double t_;
    double dotMs_ = 100.0;
    double dash_ = 3.0;
    double elementGap_ = 1.0;
    double gapDots_ = 0.0;
};

// Fed as the program feeds it: every edge at its time, a tick every frame between them,
// and ticks on for afterMs after the last one.
void feed(Decoder& decoder, const std::vector<KeyingEdge>& edges, double afterMs = 0.0) {
    constexpr double frameMs = 1000.0 / 60.0;
    double t = edges.empty() ? 0.0 : edges.front().timeMs;
    for (const KeyingEdge& e : edges) {
        for (; t < e.timeMs; t += frameMs) decoder.tick(t);
        decoder.edge(e.timeMs, e.down);
    }
    const double end = (edges.empty() ? 0.0 : edges.back().timeMs) + afterMs;
    for (; t <= end; t += frameMs) decoder.tick(t);
}

// The text once the keying is over (so without the word space that would follow it).
std::string read(const Keying& keying, DecoderOptions options = {}) {
    Decoder decoder(options);
    feed(decoder, keying.edges());
    decoder.finish();
    return decoder.text();
}

// The labels of the characters a set reads.
std::vector<std::string> labelsRead(Alphabet alphabet) {
    using namespace charsets;
    std::vector<std::string> labels;
    auto add = [&labels](std::string_view run) {
        for (std::string& label : labelsOf(run)) labels.push_back(std::move(label));
    };
    if (alphabet == Alphabet::latin) {
        add(latinLetters);
        add(digits);
        add(latinSigns);
        add(hamSigns);
        labels.push_back("<SK>");
    } else {
        add(kana);
        add(wiWe);
        add(digits);
        add(kanaSigns);
    }
    return labels;
}

}  // namespace

// Between them the two sets read every character of the table.
TEST(Decoder, EveryCharacterOfEachSetIsReadBackByItsLabel) {
    std::set<int> entriesRead;
    for (const Alphabet alphabet : {Alphabet::latin, Alphabet::kana}) {
        for (const std::string& label : labelsRead(alphabet)) {
            SCOPED_TRACE(std::string(alphabet == Alphabet::latin ? "Latin " : "kana ") + label);
            const int index = charsets::indexOf(label, alphabet);
            ASSERT_GE(index, 0) << "no one entry of the table shows it";
            EXPECT_EQ(read(Keying(60).morse(characterCode(index)), {60, alphabet}), label);
            entriesRead.insert(index);
        }
    }
    EXPECT_EQ(entriesRead.size(), static_cast<std::size_t>(characterCount));
}

TEST(Decoder, TheChosenSetDecidesWhatACodeIs) {
    struct Row {
        const char* code;
        const char* latin;
        const char* kana;
    };
    const Row rows[] = {
        {".-", "Ａ", "イ"},
        {"..", "Ｉ", "゛"},
        {".-.-.-", "．", "、"},
        {"-.--.-", "）", "（"},
        {"-.--.", "（", "ル"},
        {"..--.", "[..--.]", "゜"},
        {"---.", "[---.]", "ソ"},
        {"-.-.--", "！", "[-.-.--]"},
        {".-..-", "[.-..-]", "ヰ"},
        {".----", "１", "１"},
        {"........", "[........]", "[........]"},
        // The signs hams key most: Latin only, and where a kana has the code, kana reads it.
        // SK, a prosign, is one item of its own.
        {"-...-", "＝", "メ"},
        {".-.-.", "＋", "ン"},
        {".-...", "＆", "オ"},
        {".-..-.", "＂", "）"},
        {"---...", "：", "[---...]"},
        {"...-..-", "＄", "[...-..-]"},
        {"...-.-", "<SK>", "[...-.-]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        for (const Alphabet alphabet : {Alphabet::latin, Alphabet::kana}) {
            Decoder decoder({60, alphabet});
            feed(decoder, Keying(60).morse(row.code).edges(), 1000.0);
            const std::string expected = alphabet == Alphabet::latin ? row.latin : row.kana;
            ASSERT_EQ(decoder.items().size(), 2u);  // the character and the word space after it
            EXPECT_EQ(decoder.items()[0].text, expected);
            EXPECT_EQ(decoder.items()[0].unknown, expected.front() == '[');
            EXPECT_FALSE(decoder.items()[0].wordSpace);
        }
    }
}

TEST(Decoder, ReadsIdealKeyingOverTheWholeSpeedRange) {
    for (const int cpm : {5, 20, 60, 150, 300}) {
        SCOPED_TRACE(std::to_string(cpm) + " cpm");
        EXPECT_EQ(read(Keying(cpm).letters("PARIS THE QUICK FOX"), {cpm}),
                  "ＰＡＲＩＳ ＴＨＥ ＱＵＩＣＫ ＦＯＸ");
    }
}

// From the first character, however far the set speed is from the hand's. A T keyed
// first much slower than the set speed is one mark far from the set dot: it is read, but
// moves nothing on its own (it could be a press to try the tone), so the gap after it is
// judged at the set speed and ends a word; the H after it agrees with it, and from there
// the hand's speed is followed.
TEST(Decoder, FollowsAHandFasterOrSlowerThanTheSetSpeed) {
    const struct {
        int set, keyed;
        const char* text;
    } rows[] = {
        {60, 20, "Ｔ ＨＥ ＱＵＩＣＫ ＦＯＸ"},
        {60, 150, "ＴＨＥ ＱＵＩＣＫ ＦＯＸ"},
        {300, 5, "Ｔ ＨＥ ＱＵＩＣＫ ＦＯＸ"},
        {5, 300, "ＴＨＥ ＱＵＩＣＫ ＦＯＸ"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.keyed) + " cpm keyed, " + std::to_string(row.set) + " set");
        EXPECT_EQ(read(Keying(row.keyed).letters("THE QUICK FOX"), {row.set}), row.text);
    }
}

// One mark far from the tracked dot and dash - a long press to try the tone, a short
// stumble - leaves the dot where it is; a second mark that agrees with it moves it. Marks
// a word gap apart, in ms.
TEST(Decoder, AFarMarkMovesTheDotOnlyWithASecondThatAgrees) {
    const struct {
        const char* name;
        int set;
        std::vector<double> marksMs;
        bool moves;
    } rows[] = {
        {"one long press", 300, {400.0}, false},
        {"two alike", 300, {400.0, 440.0}, true},
        {"a dash to the first", 300, {400.0, 1200.0}, true},
        {"two unlike", 300, {400.0, 2500.0}, false},
        {"one short mark", 20, {60.0}, false},
        {"two short alike", 20, {60.0, 66.0}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<KeyingEdge> edges;
        double t = 1000.0;
        for (const double ms : row.marksMs) {
            edges.push_back({t, true});
            edges.push_back({t + ms, false});
            t += ms + 5000.0;
        }
        Decoder decoder({row.set});
        feed(decoder, edges, 1000.0);
        const double setDotMs = 6000.0 / row.set;
        if (row.moves) {
            EXPECT_GT(std::abs(std::log(decoder.dotMs() / setDotMs)), std::log(2.0)) << decoder.dotMs();
        } else {
            EXPECT_NEAR(decoder.dotMs(), setDotMs, 0.01 * setDotMs);
        }
    }
}

// The keying after a press to try the tone is read at the set speed from its first mark.
TEST(Decoder, KeyingAfterALongPressIsReadAtTheSetSpeed) {
    Keying keying(300);
    keying.mark(20.0).morse("/").letters("PARIS PARIS");
    EXPECT_EQ(read(keying, {300}), "Ｔ ＰＡＲＩＳ ＰＡＲＩＳ");
}

// The character is told on the tick once its gap reaches two dots, without waiting for
// the next press; the word space once the gap reaches five, and only once.
TEST(Decoder, TellsOnTheTickAndTheWordSpaceOnce) {
    Decoder decoder({60});
    const Keying i = Keying(60).morse("..");
    feed(decoder, i.edges());
    const double end = i.endMs();

    decoder.tick(end + 190.0);
    EXPECT_TRUE(decoder.items().empty());
    decoder.tick(end + 201.0);
    ASSERT_EQ(decoder.items().size(), 1u);
    EXPECT_EQ(decoder.items()[0], (DecodedItem{"Ｉ", false, false, 1000.0, end}));

    decoder.tick(end + 490.0);
    EXPECT_EQ(decoder.items().size(), 1u);
    decoder.tick(end + 501.0);
    decoder.tick(end + 5000.0);
    decoder.tick(end + 60000.0);
    ASSERT_EQ(decoder.items().size(), 2u);
    EXPECT_EQ(decoder.items()[1], (DecodedItem{" ", false, true, end, end + 500.0}));

    decoder.keyDown(end + 70000.0);
    decoder.keyUp(end + 70100.0);
    decoder.tick(end + 70400.0);
    EXPECT_EQ(decoder.text(), "Ｉ Ｅ");
}

TEST(Decoder, ItemsCarryTheirMarksTimesAndAreTakenOnce) {
    Decoder decoder({60});
    // A: 1000-1100, 1200-1500; gap 300; N: 1800-2100, 2200-2300; word gap 700; E: 3000-3100.
    feed(decoder, Keying(60).letters("AN E").edges(), 1000.0);
    const std::vector<DecodedItem> expected = {
        {"Ａ", false, false, 1000.0, 1500.0}, {"Ｎ", false, false, 1800.0, 2300.0},
        {" ", false, true, 2300.0, 2800.0},   {"Ｅ", false, false, 3000.0, 3100.0},
        {" ", false, true, 3100.0, 3600.0},
    };
    EXPECT_EQ(decoder.items(), expected);
    EXPECT_EQ(decoder.takeNew(), expected);
    EXPECT_TRUE(decoder.takeNew().empty());
    EXPECT_EQ(decoder.text(), "ＡＮ Ｅ ");
}

struct BounceCase {
    const char* name;
    int cpm;
    Keying keying;
    const char* text;
};

void PrintTo(const BounceCase& c, std::ostream* os) { *os << c.name; }

class Bounce : public ::testing::TestWithParam<BounceCase> {};

TEST_P(Bounce, IsMergedAway) { EXPECT_EQ(read(GetParam().keying, {GetParam().cpm}), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Decoder, Bounce,
    ::testing::Values(
        // A dash broken by a 3 ms gap is still one dash.
        BounceCase{"GapInsideADash", 60, Keying(60).raw({0, 150, 3, 150}), "Ｔ"},
        // A 4 ms blip in a word gap is no E.
        BounceCase{"BlipInAGap", 60, Keying(60).morse(".").raw({350, 4}).morse("/ ."), "Ｅ Ｅ"},
        BounceCase{"BlipAlone", 60, Keying(60).raw({0, 4}), ""},
        // Chatter at both ends of every mark: a dot, a dash, a gap of three dots, a dot.
        BounceCase{"ChatterAtEachEdge", 60,
                   Keying(60).raw({0, 2, 3, 95, 2, 1,      //
                                   100, 1, 4, 295, 3, 2,   //
                                   300, 2, 2, 96, 1, 3}),  //
                   "ＡＥ"},
        // At 300 cpm the bounce window shrinks to a fraction of the 20 ms dot: a 5 ms gap
        // still joins, an 8 or 14 ms element gap still separates.
        BounceCase{"FastDashWithAGap", 300, Keying(300).raw({0, 30, 5, 30}), "Ｔ"},
        BounceCase{"FastTightGap", 300, Keying(300).raw({0, 20, 8, 20}), "Ｉ"},
        BounceCase{"FastHeavyHand", 300, Keying(300).hand(4.0, 0.7).letters("PARIS SOS"),
                   "ＰＡＲＩＳ ＳＯＳ"}),
    [](const ::testing::TestParamInfo<BounceCase>& info) { return std::string(info.param.name); });

TEST(Decoder, FollowsHeavyAndLightHands) {
    const struct { double dash, gap; } hands[] = {{4.0, 0.7}, {2.5, 1.3}};
    for (const auto& h : hands) {
        SCOPED_TRACE("dash " + std::to_string(h.dash));
        Decoder decoder({60});
        feed(decoder, Keying(60).hand(h.dash, h.gap).letters("PARIS THE QUICK FOX").edges(), 1000.0);
        EXPECT_EQ(decoder.text(), "ＰＡＲＩＳ ＴＨＥ ＱＵＩＣＫ ＦＯＸ ");
        EXPECT_NEAR(decoder.dotMs(), 100.0, 1.0);
        EXPECT_NEAR(decoder.dashMs(), 100.0 * h.dash, 25.0);
    }
}

// A change of speed: the words keyed at the old speed stay as they were read, and what is
// keyed at the new one must come out right once the lead-in (at the new speed) is over.
// The gap between the two speeds is judged by the old dot, so the word space there may go.
struct SpeedChange {
    const char* name;
    int from, to;
    const char* leadIn;  // letters at the new speed that may come out wrong
    const char* then;
    const char* expected;
};

void PrintTo(const SpeedChange& c, std::ostream* os) { *os << c.name; }

class SpeedChanges : public ::testing::TestWithParam<SpeedChange> {};

TEST_P(SpeedChanges, AreFollowed) {
    const SpeedChange& c = GetParam();
    Keying keying(c.from);
    keying.letters("PARIS PARIS ").speed(c.to).letters(c.leadIn).letters(c.then);
    Decoder decoder({c.from});
    feed(decoder, keying.edges(), 10000.0);
    const std::string text = decoder.text();
    EXPECT_TRUE(text.starts_with("ＰＡＲＩＳ ＰＡＲＩＳ")) << text;
    EXPECT_TRUE(text.ends_with(c.expected)) << text;
    EXPECT_NEAR(decoder.speedCpm(), c.to, c.to * 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, SpeedChanges,
    ::testing::Values(
        // Three times faster: right from the fourth character on.
        SpeedChange{"Faster40To120", 40, 120, "PAR", "IS THE QUICK FOX", "ＩＳ ＴＨＥ ＱＵＩＣＫ ＦＯＸ "},
        SpeedChange{"Faster100To300", 100, 300, "PAR", "IS THE QUICK FOX", "ＩＳ ＴＨＥ ＱＵＩＣＫ ＦＯＸ "},
        SpeedChange{"Faster5To300", 5, 300, "PAR", "IS THE QUICK FOX", "ＩＳ ＴＨＥ ＱＵＩＣＫ ＦＯＸ "},
        // Slower by half: an I is no E E and an M no T T from the first.
        SpeedChange{"Slower60To40", 60, 40, "", "I M I M", "Ｉ Ｍ Ｉ Ｍ "},
        SpeedChange{"Slower60To45", 60, 45, "", "I M I M", "Ｉ Ｍ Ｉ Ｍ "},
        // Three times slower: a dot then looks exactly like a dash of before, so the
        // first characters may go wrong, but the dot must not stay there.
        SpeedChange{"Slower120To40", 120, 40, "PARIS ", "I M I M", "Ｉ Ｍ Ｉ Ｍ "},
        SpeedChange{"Slower300To60", 300, 60, "PARIS ", "I M I M", "Ｉ Ｍ Ｉ Ｍ "},
        SpeedChange{"Slower60To5", 60, 5, "PARIS ", "I M I M", "Ｉ Ｍ Ｉ Ｍ "},
        SpeedChange{"Slower300To5", 300, 5, "PARIS ", "I M I M", "Ｉ Ｍ Ｉ Ｍ "}),
    [](const ::testing::TestParamInfo<SpeedChange>& info) { return std::string(info.param.name); });

// Characters still waiting when the dot shrinks are told as soon as the new dot makes
// their gaps character gaps, not when the character after them ends.
TEST(Decoder, CharactersWaitingWhenTheDotShrinksAreToldAtOnce) {
    Decoder decoder({40});
    // The 5 at 120 follows the K after three of its dots: less than two dots at 40. Its
    // dots move the dot to 120 before it ends.
    const Keying keying = Keying(40).letters("PARIS QUICK").speed(120).morse(".....");
    feed(decoder, keying.edges());
    decoder.tick(keying.endMs() + 15.0);
    EXPECT_EQ(decoder.text(), "ＰＡＲＩＳ ＱＵＩＣＫ");
    decoder.tick(keying.endMs() + 101.0);
    EXPECT_EQ(decoder.text(), "ＰＡＲＩＳ ＱＵＩＣＫ５");
}

// Only dots after slowing down three times: they fit the old dashes as well as new dots,
// so the dot keeps its speed; the first dash of the new speed settles it (the dot of P
// before it is still read as a T).
TEST(Decoder, KeepsItsDotWhileTheMarksCannotTellThenFollows) {
    Keying keying(120);
    keying.letters("PARIS PARIS ").speed(40).letters("EEEE").letters("PARIS PARIS");
    const std::string text = read(keying, {120});
    EXPECT_TRUE(text.ends_with("ＡＲＩＳ ＰＡＲＩＳ")) << text;
}

// A key held for seconds is one long dash; the dot stays where the other marks have it.
TEST(Decoder, AHeldKeyDoesNotMoveTheDot) {
    Keying keying(60);
    keying.letters("THE QUICK ").mark(30.0).letters(" BROWN FOX");
    EXPECT_EQ(read(keying, {60}), "ＴＨＥ ＱＵＩＣＫ Ｔ ＢＲＯＷＮ ＦＯＸ");
}

TEST(Decoder, ReadoutsFollowTheMarks) {
    Decoder decoder({60});
    EXPECT_DOUBLE_EQ(decoder.dotMs(), 100.0);
    EXPECT_DOUBLE_EQ(decoder.thresholdMs(), 200.0);
    EXPECT_DOUBLE_EQ(decoder.lastMarkDots(), 0.0);

    feed(decoder, Keying(120).letters("PARIS PARIS PARIS T").edges(), 100.0);
    EXPECT_NEAR(decoder.dotMs(), 50.0, 1.0);
    EXPECT_NEAR(decoder.thresholdMs(), 100.0, 2.0);
    EXPECT_NEAR(decoder.speedCpm(), 120.0, 2.0);
    EXPECT_NEAR(decoder.wpm(), 24.0, 0.5);
    EXPECT_NEAR(decoder.lastMarkDots(), 3.0, 0.1);
}

TEST(Decoder, LockedReadsByTheSetSpeedWhateverTheHandDoes) {
    DecoderOptions locked{60, Alphabet::latin, false};
    Decoder decoder(locked);
    // M keyed at 120: dashes of 150 ms are dots at 60.
    feed(decoder, Keying(120).letters("PARIS PARIS M").edges(), 1000.0);
    EXPECT_DOUBLE_EQ(decoder.dotMs(), 100.0);
    EXPECT_DOUBLE_EQ(decoder.thresholdMs(), 200.0);
    EXPECT_TRUE(decoder.text().ends_with("Ｉ ")) << decoder.text();
    EXPECT_EQ(read(Keying(120).letters("PARIS PARIS M"), {60}), "ＰＡＲＩＳ ＰＡＲＩＳ Ｍ");

    // Unlocking and locking again both start from the set speed.
    decoder.setAdaptive(true);
    feed(decoder, Keying(120, 100000.0).letters("PARIS PARIS").edges(), 1000.0);
    EXPECT_NEAR(decoder.dotMs(), 50.0, 1.0);
    decoder.setAdaptive(false);
    EXPECT_DOUBLE_EQ(decoder.dotMs(), 100.0);
}

TEST(Decoder, ANewSetSpeedRestartsTheTrackingWithinTheRange) {
    const struct {
        int cpm;
        double dotMs;
    } rows[] = {{120, 50.0}, {300, 20.0}, {1000, 20.0}, {5, 1200.0}, {0, 1200.0}, {-40, 1200.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cpm);
        Decoder decoder({60});
        feed(decoder, Keying(100).letters("PARIS PARIS").edges(), 1000.0);
        decoder.setSpeedCpm(row.cpm);
        EXPECT_DOUBLE_EQ(decoder.dotMs(), row.dotMs);
        EXPECT_DOUBLE_EQ(decoder.thresholdMs(), 2.0 * row.dotMs);
        EXPECT_EQ(Decoder({row.cpm}).dotMs(), row.dotMs);
    }
}

TEST(Decoder, ResetStartsANewSession) {
    Decoder decoder({60});
    feed(decoder, Keying(120).letters("PARIS PARIS").edges());
    decoder.keyDown(90000.0);
    decoder.reset();
    EXPECT_TRUE(decoder.items().empty());
    EXPECT_TRUE(decoder.takeNew().empty());
    EXPECT_EQ(decoder.text(), "");
    EXPECT_DOUBLE_EQ(decoder.dotMs(), 100.0);
    // The key held across the reset makes no mark.
    decoder.keyUp(90100.0);
    feed(decoder, Keying(60, 100000.0).letters("E").edges(), 1000.0);
    EXPECT_EQ(decoder.text(), "Ｅ ");
}

TEST(Decoder, OddInputIsSafe) {
    Decoder decoder({60});
    decoder.keyUp(500.0);  // up without a down
    decoder.keyDown(std::nan(""));
    decoder.keyDown(INFINITY);
    decoder.tick(std::nan(""));
    decoder.keyDown(1000.0);
    decoder.keyDown(1050.0);  // already down
    decoder.keyUp(1100.0);
    decoder.keyUp(1200.0);  // already up
    decoder.tick(1400.0);
    EXPECT_EQ(decoder.text(), "Ｅ");
    // A time before one already given counts as that one: this down comes with no gap
    // after the up, so the mark goes on and ends as a dash.
    decoder.keyDown(1700.0);
    decoder.keyUp(1800.0);
    decoder.keyDown(1750.0);
    decoder.keyUp(2000.0);
    decoder.tick(1000.0);  // back in time: nothing happens
    EXPECT_EQ(decoder.text(), "Ｅ ");
    decoder.tick(2400.0);
    EXPECT_EQ(decoder.text(), "Ｅ Ｔ");
}

TEST(Decoder, AnEndlessCharacterIsToldAsItStands) {
    Keying keying(60);
    keying.morse(std::string(40, '.'));
    const std::string text = read(keying, {60});
    EXPECT_EQ(text, "[" + std::string(Decoder::maxMarks, '.') + "][........]");
}

TEST(Decoder, DecodesARecordingAtOnce) {
    const Keying keying = Keying(60).letters("PARIS PARIS");
    EXPECT_EQ(decodeKeying(keying.edges(), {60}), "ＰＡＲＩＳ ＰＡＲＩＳ");
    EXPECT_EQ(decodeKeying(Keying(60).morse(".- / ..--.").edges(), {60, Alphabet::kana}), "イ ゜");
    EXPECT_EQ(decodeKeying({}, {60}), "");
    // Ends with the key down: it is let go where the recording stops.
    EXPECT_EQ(decodeKeying({{0.0, true}, {100.0, false}, {200.0, true}}, {60}), "Ｅ");
    EXPECT_EQ(decodeKeying({{0.0, true}, {100.0, false}, {400.0, true}, {700.0, true}}, {60}), "ＥＴ");
}
