// Drills that chase weak characters: weights from the history's counts, texts drawn by them
// (and exactly as before where they are all even), and the program reading them from its
// history as it composes a text, showing them on F3's page, and switching them off.
#include "drill/Weights.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/History.h"
#include "drill/Material.h"
#include "modes/RandomSendMode.h"
#include "morse/MorseCode.h"
#include "tests/unit/Harness.h"

void PrintTo(const HeavyChar& c, std::ostream* os) { *os << c.ch << " x" << c.weight; }
void PrintTo(const CharMisses& c, std::ostream* os) { *os << c.ch << " " << c.missed << "/" << c.total; }

namespace {

constexpr int latinA = 0;
constexpr int latinQ = 16;
constexpr int latinE = 4;

// How many times each character comes in a text.
std::map<int, int> counts(const DrillText& text) {
    std::map<int, int> seen;
    for (const DrillItem& item : text.items)
        for (const int index : item) ++seen[index];
    return seen;
}

// ---- weights from counts ----------------------------------------------------------------

TEST(MissWeight, GrowsStraightWithTheShareWrongOrMissed) {
    struct Case {
        int total;
        int missed;
        double weight;
    };
    const Case cases[] = {
        {0, 0, 1.0},   // no record
        {12, 0, 1.0},  // always right
        {10, 5, 2.0},
        {4, 4, 3.0},
        {8, 2, 1.5},
        {3, 1, 1.0 + 2.0 / 3},
        // Counts that cannot be: the nearest weight that can.
        {-2, 0, 1.0},
        {3, 5, 3.0},
        {3, -1, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(missWeight(c.total, c.missed), c.weight) << c.missed << " of " << c.total;
}

TEST(CharWeights, FollowTheRecordsByPlainFormAndLeaveTheRestEven) {
    const std::vector<CharMisses> records = {{"Q", 10, 5}, {"A", 7, 0},       {"(", 2, 2}, {"カ", 4, 1},
                                             {"1", 4, 1},  {"not one", 9, 9}, {"", 3, 3}};
    const CharWeights weights = CharWeights::fromRecords(records);
    struct Case {
        int index;
        double weight;
    };
    const Case cases[] = {
        {latinQ, 2.0}, {latinA, 1.0},
        {latinE, 1.0},                         // E: no record
        {93, 3.0},     {98, 3.0},              // "(" in both alphabets
        {39, 1.5},                             // カ
        {76, 1.5},                             // 1, the same in both
        {-1, 1.0},     {characterCount, 1.0},  // no character
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(weights.of(c.index), c.weight) << c.index;

    EXPECT_TRUE(CharWeights().evenOver(std::vector<int>{0, 1, 2, 99}));
    EXPECT_TRUE(weights.evenOver(std::vector<int>{latinA, latinE}));
    EXPECT_FALSE(weights.evenOver(std::vector<int>{latinA, latinQ}));
    // Each plain form once, heaviest first, ties by their text.
    EXPECT_EQ(weights.heavy(), (std::vector<HeavyChar>{{"(", 3.0}, {"Q", 2.0}, {"1", 1.5}, {"カ", 1.5}}));
    EXPECT_TRUE(CharWeights().heavy().empty());
}

TEST(CharWeights, ASetWeightStaysWithinOneToThree) {
    CharWeights weights;
    const std::pair<double, double> cases[] = {{2.5, 2.5}, {7.0, 3.0}, {0.2, 1.0}, {-4.0, 1.0}, {NAN, 1.0}};
    for (const auto& [given, kept] : cases) {
        weights.set(latinQ, given);
        EXPECT_DOUBLE_EQ(weights.of(latinQ), kept) << given;
    }
    weights.set(-3, 2.0);
    weights.set(characterCount, 2.0);
    EXPECT_TRUE(weights.heavy().empty());
}

// ---- texts drawn by weight --------------------------------------------------------------

// Q three times, E twice as heavy as the rest.
CharWeights qAndE() {
    CharWeights weights;
    weights.set(latinQ, 3.0);
    weights.set(latinE, 2.0);
    return weights;
}

TEST(WeightedCompose, GroupsDrawEachCharacterByItsWeight) {
    const CharWeights weights = qAndE();
    std::mt19937 random(9);
    const std::vector<int> pool = {latinA, 1, 2, latinE, latinQ};
    const std::map<int, int> seen = counts(composeText({Material::groups, Alphabet::latin, 1, pool, nullptr},
                                                       100000, random, nullptr, &weights));
    const double plain = (seen.at(latinA) + seen.at(1) + seen.at(2)) / 3.0;
    EXPECT_NEAR(seen.at(latinQ) / plain, 3.0, 0.1);
    EXPECT_NEAR(seen.at(latinE) / plain, 2.0, 0.08);
    EXPECT_EQ(seen.size(), pool.size());
}

// The lesson's characters stay the lesson's; the newest keeps its double share, times its weight.
TEST(WeightedCompose, KochKeepsItsCharactersAndSharesTheDrawsByWeight) {
    const std::vector<int> lesson = kochCharacters(Alphabet::latin, 6);  // K M U R E S N
    ASSERT_EQ(lesson[4], latinE);
    CharWeights weights;
    weights.set(latinE, 3.0);
    weights.set(lesson.back(), 1.5);
    weights.set(latinQ, 3.0);  // not in the lesson: never drawn
    std::mt19937 random(4);
    const std::map<int, int> seen = counts(
        composeText({Material::koch, Alphabet::latin, 6, {}, nullptr}, 100000, random, nullptr, &weights));
    ASSERT_EQ(seen.size(), lesson.size());
    for (const int index : lesson) EXPECT_TRUE(seen.contains(index)) << characterLabel(index);
    const double plain = (seen.at(lesson[0]) + seen.at(lesson[1]) + seen.at(lesson[2])) / 3.0;
    EXPECT_NEAR(seen.at(latinE) / plain, 3.0, 0.1);
    EXPECT_NEAR(seen.at(lesson.back()) / plain, 3.0, 0.1) << "2 shares x 1.5";
}

// The mean weight of a list entry under qAndE(), from its text.
double entryWeight(const std::string& entry) {
    double sum = 0;
    for (const char c : entry) sum += c == 'Q' ? 3.0 : c == 'E' ? 2.0 : 1.0;
    return sum / static_cast<double>(entry.size());
}

// A list's items come by the mean weight of their characters: each item as often as its
// share of the list's summed means.
TEST(WeightedCompose, ListItemsComeByTheirMeanWeight) {
    const CharWeights weights = qAndE();
    for (const Material material : {Material::words, Material::abbreviations}) {
        SCOPED_TRACE(materialName(material));
        const std::vector<std::string>& list =
            material == Material::words ? commonWords() : abbreviationList();
        double sum = 0, withQ = 0, withE = 0;
        for (const std::string& entry : list) {
            sum += entryWeight(entry);
            if (entry.find('Q') != std::string::npos) withQ += entryWeight(entry);
            if (entry.find('E') != std::string::npos) withE += entryWeight(entry);
        }
        std::mt19937 random(21);
        const DrillText text =
            composeText({material, Alphabet::latin, 1, {}, nullptr}, 300000, random, nullptr, &weights);
        double q = 0, e = 0;
        for (const DrillItem& item : text.items) {
            const std::string plain = plainDrillText(DrillText{{item}, Alphabet::latin});
            ASSERT_NE(std::ranges::find(list, plain), list.end()) << plain;
            q += plain.find('Q') != std::string::npos;
            e += plain.find('E') != std::string::npos;
        }
        const double items = static_cast<double>(text.items.size());
        // Words with a Q are few: a wider margin for their count's spread.
        EXPECT_NEAR(q / items, withQ / sum, 0.2 * withQ / sum);
        EXPECT_NEAR(e / items, withE / sum, 0.05 * withE / sum);
    }
}

// The share of calls holding a Q, among `count` calls.
double shareWithQ(const CharWeights* weights, int count) {
    std::mt19937 random(8);
    const std::regex call("([A-Z]{1,2}|[0-9][A-Z])[0-9][A-Z]{1,3}");
    const DrillText text =
        composeText({Material::callsigns, Alphabet::latin, 1, {}, nullptr}, count, random, nullptr, weights);
    double withQ = 0;
    for (const DrillItem& item : text.items) {
        const std::string plain = plainDrillText(DrillText{{item}, Alphabet::latin});
        EXPECT_TRUE(std::regex_match(plain, call)) << plain;
        withQ += plain.find('Q') != std::string::npos;
    }
    return withQ / static_cast<double>(text.items.size());
}

// Calls stay real calls; those holding a weak character are chosen more often.
TEST(WeightedCompose, CallsignsHoldingAWeakCharacterComeMoreOften) {
    CharWeights weights;
    weights.set(latinQ, 3.0);
    const double before = shareWithQ(nullptr, 100000), after = shareWithQ(&weights, 100000);
    EXPECT_GT(before, 0.02);
    EXPECT_GT(after, 1.2 * before) << before << " -> " << after;
}

// Weights all even over what a material draws from give the very text no weights give, so a
// seed gives the same text as before; so does the user's text, which goes in its order.
TEST(WeightedCompose, EvenWeightsGiveExactlyTheTextWithoutThem) {
    CharWeights even;
    CharWeights elsewhere;   // heavy only where the materials below never draw
    elsewhere.set(39, 3.0);  // カ
    elsewhere.set(93, 2.0);  // (
    CharWeights heavy = qAndE();
    heavy.set(latinA, 2.5);
    const UserText user = parseUserText("QUEUE AQ\nEQ\n");
    struct Case {
        MaterialChoice choice;
        const CharWeights* weights;
    };
    const Case cases[] = {
        {{Material::koch, Alphabet::latin, 3, {}, nullptr}, &even},
        {{Material::koch, Alphabet::latin, 3, {}, nullptr}, &elsewhere},
        {{Material::koch, Alphabet::kana, 3, {}, nullptr}, &heavy},  // Latin weights, a kana lesson
        {{Material::groups, Alphabet::latin, 1, {1, 2, 3}, nullptr}, &elsewhere},
        {{Material::words, Alphabet::latin, 1, {}, nullptr}, &elsewhere},
        {{Material::callsigns, Alphabet::latin, 1, {}, nullptr}, &elsewhere},
        {{Material::abbreviations, Alphabet::latin, 1, {}, nullptr}, &even},
        {{Material::file, Alphabet::latin, 1, {}, &user}, &heavy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(materialName(c.choice.material));
        std::mt19937 plain(77), weighed(77);
        FilePlace plainPlace{1}, weighedPlace{1};
        const std::string want = plainDrillText(composeText(c.choice, 300, plain, &plainPlace));
        EXPECT_EQ(plainDrillText(composeText(c.choice, 300, weighed, &weighedPlace, c.weights)), want);
        EXPECT_EQ(weighed(), plain()) << "the generator left where it was";
        EXPECT_EQ(weighedPlace.line, plainPlace.line);
    }
    // ... and weights that do bear on them change the text.
    std::mt19937 plain(77), weighed(77);
    const MaterialChoice groups{Material::groups, Alphabet::latin, 1, {latinA, latinE, latinQ}, nullptr};
    EXPECT_NE(plainDrillText(composeText(groups, 300, weighed, nullptr, &heavy)),
              plainDrillText(composeText(groups, 300, plain)));
}

// ---- random send ------------------------------------------------------------------------

// The characters of a random-send text, in order.
std::vector<int> sentCharacters(const Settings& settings, const CharWeights* weights, unsigned seed) {
    RandomSendMode send;
    std::mt19937 random(seed);
    send.generateText({settings, settings.dotMs(), 10.0, weights}, random);
    std::vector<int> characters;
    for (const SentMark& mark : send.sentMarks())
        if (mark.charIndex >= 0) characters.push_back(mark.charIndex);
    return characters;
}

TEST(WeightedRandomSend, DrawsByWeightAndEvenWeightsChangeNothing) {
    Settings settings;
    settings.speedCpm = 300;
    settings.playMinutes = 10;
    const std::vector<int> plain = sentCharacters(settings, nullptr, 5);
    ASSERT_EQ(plain.size(), 3000u);
    CharWeights elsewhere;
    elsewhere.set(39, 3.0);  // カ: not in a Latin text
    EXPECT_EQ(sentCharacters(settings, &elsewhere, 5), plain);

    CharWeights weights;
    weights.set(latinQ, 3.0);
    std::map<int, int> seen;
    for (const int index : sentCharacters(settings, &weights, 5)) ++seen[index];
    EXPECT_EQ(seen.size(), 26u);
    const double others = (3000.0 - seen[latinQ]) / 25;
    EXPECT_NEAR(seen[latinQ] / others, 3.0, 0.6);
}

// ---- from the history --------------------------------------------------------------------

// A session of `mode` whose characters (one letter each) were judged r(ight), w(rong),
// m(issed) or x (extra), started at `unixMs`.
SessionRecord judged(Mode mode, const std::string& chars, const std::string& verdicts, std::int64_t unixMs) {
    SessionRecord r;
    r.mode = mode;
    r.startedAt = r.endedAt = isoLocalTime(unixMs);
    TextScore score;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const CharVerdict verdict = verdicts[i] == 'r'   ? CharVerdict::right
                                    : verdicts[i] == 'w' ? CharVerdict::wrong
                                    : verdicts[i] == 'm' ? CharVerdict::missed
                                                         : CharVerdict::extra;
        score.chars.push_back({std::string(1, chars[i]), verdict});
        score.charsTotal += verdict != CharVerdict::extra;
        score.charsRight += verdict == CharVerdict::right;
    }
    score.sentText = chars;
    r.score = score;
    if (mode == Mode::copy) r.copied = CopiedText{chars, 30, std::nullopt, "groups", {}};
    r.marks = static_cast<int>(chars.size()) * 3;  // keyed: a text never keyed is no try
    return r;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

constexpr std::int64_t dayMs = 24LL * 60 * 60 * 1000;

// Sending's and copying's records over the last month: Q always wrong in sending, E missed
// half the time in copying, a session older than the window and one of another mode left out.
std::vector<SessionRecord> preparedHistory(std::int64_t now) {
    return {
        judged(Mode::randomSend, "QQAB", "wmrr", now - 2 * dayMs),
        judged(Mode::randomSend, "QAZ", "mrx", now - dayMs),
        judged(Mode::copy, "EEAQ", "mwrr", now - 3 * dayMs),
        judged(Mode::copy, "EEKA", "rrrr", now - 3 * dayMs),
        judged(Mode::copy, "KKKK", "mmmm", now - (weightWindowDays + 1) * dayMs),
        judged(Mode::tape, "AAAA", "mmmm", now - dayMs),
    };
}

TEST(WeightsFromHistory, FollowEachKindsRecordOverItsWindow) {
    TempFolder folder;
    const std::string path = (folder.path() / "config" / "history.db").string();
    const std::int64_t now = nowMs();
    HistoryStore store(path);
    ASSERT_TRUE(store.on()) << store.problem();
    for (const SessionRecord& r : preparedHistory(now)) ASSERT_NE(store.save(r), 0);

    const std::int64_t since = now - weightWindowDays * dayMs;
    const Mode sending[] = {Mode::randomSend}, copying[] = {Mode::copy},
               both[] = {Mode::copy, Mode::randomSend}, twice[] = {Mode::copy, Mode::copy};
    using Counts = std::vector<CharMisses>;
    EXPECT_EQ(store.charMisses(since, sending), (Counts{{"A", 2, 0}, {"B", 1, 0}, {"Q", 3, 3}}));
    EXPECT_EQ(store.charMisses(since, copying), (Counts{{"A", 2, 0}, {"E", 4, 2}, {"K", 1, 0}, {"Q", 1, 0}}));
    EXPECT_EQ(store.charMisses(since, both),
              (Counts{{"A", 4, 0}, {"B", 1, 0}, {"E", 4, 2}, {"K", 1, 0}, {"Q", 4, 3}}));
    EXPECT_EQ(store.charMisses(since, twice), store.charMisses(since, copying))
        << "a mode named twice counts once";
    EXPECT_EQ(store.charMisses(since - 2 * dayMs, copying)[2], (CharMisses{"K", 5, 4}))
        << "the older session";
    EXPECT_TRUE(store.charMisses(since, {}).empty());

    const CharWeights sent = CharWeights::fromRecords(store.charMisses(since, sending));
    const CharWeights copied = CharWeights::fromRecords(store.charMisses(since, copying));
    EXPECT_EQ(sent.heavy(), (std::vector<HeavyChar>{{"Q", 3.0}}));
    EXPECT_EQ(copied.heavy(), (std::vector<HeavyChar>{{"E", 2.0}}));
    EXPECT_DOUBLE_EQ(copied.of(latinQ), 1.0) << "right when copied, whatever its sending";
}

// ---- the program ------------------------------------------------------------------------

// The program with `sessions` in its history before it starts (the harness's first start
// undone, the history written, the program started again) and `preferences`.
void startWithHistory(AppHarness& h, const std::vector<SessionRecord>& sessions, unsigned seed,
                      const char* preferences) {
    h.stop();
    {
        HistoryStore store((h.folder.path() / "config" / "history.db").string());
        ASSERT_TRUE(store.on()) << store.problem();
        for (const SessionRecord& r : sessions) ASSERT_NE(store.save(r), 0);
    }
    h.folder.writePreferences(preferences);
    ASSERT_TRUE(h.loop.startUp("", seed));
}

const std::string groupsPreferences = "[copy]\nmaterial = groups\n";

// The text copy practice's first text is, for `weights`: the App draws nothing before it.
std::string expectedCopyText(const App& app, unsigned seed, const CharWeights* weights) {
    std::mt19937 random(seed);
    const MaterialChoice choice{Material::groups, Alphabet::latin, 1,
                                RandomSendMode::poolIndices(app.settings()), nullptr};
    return plainDrillText(composeText(choice, 60 * 2, random, nullptr, weights));
}

std::string firstCopyText(AppHarness& h) {
    h.app().setMode(Mode::copy);
    h.frames(1);
    h.app().apply({ActionKind::copyStart});
    const CopyMode* copy = h.app().modeAs<CopyMode>();
    return copy ? plainDrillText(copy->text()) : "";
}

std::vector<int> firstSendText(AppHarness& h) {
    h.app().setMode(Mode::randomSend);
    h.frames(1);
    h.app().apply({ActionKind::playPause});
    std::vector<int> characters;
    for (const SentMark& mark : h.app().modeAs<RandomSendMode>()->sentMarks())
        if (mark.charIndex >= 0) characters.push_back(mark.charIndex);
    return characters;
}

// Copy practice draws by copying's record, random send by sending's; switched off, or with
// nothing in the history, the texts are those of the seed alone.
TEST(AdaptiveDrills, EachKindsTextFollowsItsOwnRecordWhileSwitchedOn) {
    const std::vector<SessionRecord> history = preparedHistory(nowMs());
    CharWeights sending, copying;
    sending.set(latinQ, 3.0);
    copying.set(latinE, 2.0);
    struct Case {
        const char* name;
        bool withHistory;
        std::string preferences;
        const CharWeights* sendWeights;
        const CharWeights* copyWeights;
    };
    const Case cases[] = {
        {"On", true, groupsPreferences, &sending, &copying},
        {"Off", true, groupsPreferences + "[drill]\nadaptive = false\n", nullptr, nullptr},
        {"NoHistory", false, groupsPreferences, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            AppHarness h;
            startWithHistory(h, c.withHistory ? history : std::vector<SessionRecord>{}, 31,
                             c.preferences.c_str());
            EXPECT_EQ(firstCopyText(h), expectedCopyText(h.app(), 31, c.copyWeights));
        }
        AppHarness h;
        startWithHistory(h, c.withHistory ? history : std::vector<SessionRecord>{}, 31,
                         c.preferences.c_str());
        Settings settings = h.app().settings();
        EXPECT_EQ(firstSendText(h), sentCharacters(settings, c.sendWeights, 31));
    }
    // The weights do change both texts.
    std::mt19937 a(31), b(31);
    const MaterialChoice letters{Material::groups, Alphabet::latin, 1,
                                 RandomSendMode::poolIndices(Settings{}), nullptr};
    EXPECT_NE(plainDrillText(composeText(letters, 120, a, nullptr, &copying)),
              plainDrillText(composeText(letters, 120, b)));
    EXPECT_NE(sentCharacters(Settings{}, &sending, 31), sentCharacters(Settings{}, nullptr, 31));
}

// The texts a frame drew.
std::vector<std::string> drawnTexts(const std::vector<headless::DrawOp>& log) {
    std::vector<std::string> texts;
    for (const headless::DrawOp& op : log)
        if (op.op == headless::Op::text) texts.push_back(op.text);
    return texts;
}

bool drew(const std::vector<std::string>& texts, const std::string& text) {
    return std::ranges::find(texts, text) != texts.end();
}

// F3's page says the weights the next texts are drawn by, and that there are none once the
// board's switch is off.
TEST(AdaptiveDrills, TheProgressPageShowsTheWeightsAsTheyStand) {
    AppHarness h;
    startWithHistory(h, preparedHistory(nowMs()), 1, "[interface]\nlanguage = ja\n");
    h.app().setMode(Mode::randomSend);
    h.tap(kit::key::f3);
    EXPECT_TRUE(drew(drawnTexts(h.drawnFrame()), "いまの重み　送信：Ｑ ×3.0　受信：Ｅ ×2.0"));
    h.tap(kit::key::f3);  // closes
    h.app().apply({ActionKind::toggleAdaptive});
    h.tap(kit::key::f3);
    EXPECT_TRUE(drew(drawnTexts(h.drawnFrame()), "いまの重み：なし（ボードの弱点で入/切）"));
}

}  // namespace
