// Settings as a value (the range rules, the file's values and back), and through
// whole runs: what a config file gives the App, what is written back at exit, the
// first-run defaults file, a save that cannot happen, the board's steps and the dot
// timing derived from them.
#include "core/Settings.h"

#include <sys/stat.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/SettingsFile.h"
#include "tests/unit/Harness.h"

namespace {

// Checks the settings at three levels: the clamp and wrap functions against bounds written out in
// the test, SettingsValues passed through Settings::fromValues and toValues, and formatSettings
// against the C library's "%f". Whole runs then go through AppHarness, which prepares a temporary
// folder holding a config file. Each run checks what the App and its tone took from the file, that
// the file stays untouched while frames run, and the exact bytes written at shut-down. Board steps
// are applied with App::apply, and sometimes after App::setMode, because random send keeps its own
// drawing speed. defaultsFile is the byte-exact file for default settings, and many cases expect
// it back.
const char* const defaultsFile = "2\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n";

// ---- the range rules ----

// An integer setting clamped to [low, high]; the bounds are written out here, not taken
// from Settings, so a moved bound shows.
struct IntRule {
    // Shown as the test's name and in failure messages.
    const char* name;
    // The function under test, called directly with each input.
    int (*rule)(int);
    // The expected lowest result; the cases also feed low - 1 and low + 1.
    int low;
    // The expected highest result; high + 1 and INT_MAX must both come back as this.
    int high;
};

// Makes googletest print the rule's name rather than the struct's raw bytes.
void PrintTo(const IntRule& r, std::ostream* os) { *os << r.name; }

class IntRules : public ::testing::TestWithParam<IntRule> {};

// Each rule gets eight inputs: both type extremes and each bound with one either side. For ToneHz
// that means 109 → 110, 111 → 111, 879 → 879 and 881 → 880.
TEST_P(IntRules, ClampToTheirEnds) {
    const IntRule& r = GetParam();
    const std::vector<std::pair<int, int>> cases = {
        {INT_MIN, r.low},         {r.low - 1, r.low}, {r.low, r.low},       {r.low + 1, r.low + 1},
        {r.high - 1, r.high - 1}, {r.high, r.high},   {r.high + 1, r.high}, {INT_MAX, r.high},
    };
    // The message names the rule and its input, so a failure shows which of the 24 checks broke.
    for (const auto& [in, out] : cases) EXPECT_EQ(r.rule(in), out) << r.name << "(" << in << ")";
}

// The lambda turns each rule's name into the test's suffix, which googletest requires to be a
// plain identifier.
INSTANTIATE_TEST_SUITE_P(Settings, IntRules,
                         ::testing::Values(IntRule{"PlayMinutes", clampPlayMinutes, 1, 10},
                                           IntRule{"ToneHz", clampToneHz, 110, 880},
                                           IntRule{"SpeedCpm", clampSpeedCpm, 5, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// Values just inside the range, such as 1.0000001 and 9.9999999, come back unchanged, so the clamp
// does not round to half steps. -0.0 is treated as below one.
TEST(RangeRules, DrawSpeedClampsToOneAndTen) {
    const std::vector<std::pair<double, double>> cases = {
        {-DBL_MAX, 1.0},
        {-0.0, 1.0},
        {0.5, 1.0},
        {1.0, 1.0},
        {1.0000001, 1.0000001},
        {3.3, 3.3},
        {9.9999999, 9.9999999},
        {10.0, 10.0},
        {10.5, 10.0},
        {DBL_MAX, 10.0},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(clampDrawSpeed(in), out) << in;
}

// Past either end the waveform comes round to the other end, however far past.
TEST(RangeRules, WaveformWrapsToTheOtherEnd) {
    // This is not a modulo: 7 and INT_MAX give sine, not 7 mod 6, and -2 and INT_MIN give
    // narrowPulse.
    const std::vector<std::pair<int, Waveform>> cases = {
        {INT_MIN, Waveform::narrowPulse},
        {-2, Waveform::narrowPulse},
        {-1, Waveform::narrowPulse},
        {0, Waveform::sine},
        {1, Waveform::square},
        {2, Waveform::triangle},
        {3, Waveform::sawtooth},
        {4, Waveform::pulse},
        {5, Waveform::narrowPulse},
        {6, Waveform::sine},
        {7, Waveform::sine},
        {INT_MAX, Waveform::sine},
    };
    // The input is streamed as the message so a failing case can be found among the twelve.
    for (const auto& [in, out] : cases) EXPECT_EQ(wrapWaveform(in), out) << in;
}

// ---- the file's values and back ----

bool sameValues(const SettingsValues& a, const SettingsValues& b) {
    // All eleven fields are compared exactly, reals with ==, because a round trip through Settings
    // must reproduce each value bit for bit.
    return a.playMinutes == b.playMinutes && a.drawSpeed == b.drawSpeed && a.waveform == b.waveform &&
           a.toneHz == b.toneHz && a.speedCpm == b.speedCpm && a.sendDrawSpeed == b.sendDrawSpeed &&
           a.kana == b.kana && a.numbers == b.numbers && a.signs == b.signs && a.wiWe == b.wiWe &&
           a.blind == b.blind;
}

struct ValuesCase {
    // The case's suffix in the test name.
    const char* name;
    // Raw file values, possibly out of range, handed to Settings::fromValues.
    SettingsValues in;
    SettingsValues out;  // what the settings give back
};

void PrintTo(const ValuesCase& c, std::ostream* os) { *os << c.name; }

class ValuesRoundTrip : public ::testing::TestWithParam<ValuesCase> {};

// The first pass must bring values into range; the second must change nothing, so fromValues and
// toValues are idempotent on values already in range.
TEST_P(ValuesRoundTrip, BringsIntoRangeOnceAndThenKeepsThem) {
    const ValuesCase& c = GetParam();
    const SettingsValues back = Settings::fromValues(c.in).toValues();
    // On failure, the values come back in file form for a readable message.
    EXPECT_TRUE(sameValues(back, c.out)) << formatSettings(back);
    const SettingsValues again = Settings::fromValues(back).toValues();
    EXPECT_TRUE(sameValues(again, back)) << formatSettings(again);
}

// BelowTheRanges shows the wrap: waveform -1 becomes 5 while the other fields clamp.
// AboveTheRanges and Extremes show that any non-zero kana or flag comes back as 1. Examples are -3
// and INT_MIN; tone INT_MIN becomes 110.
INSTANTIATE_TEST_SUITE_P(
    Values, ValuesRoundTrip,
    ::testing::Values(
        ValuesCase{"Defaults", {}, {}},
        ValuesCase{"EveryValueSet",
                   {7, 2.5, 3, 660, 120, 4.5, 1, 1, 1, 1, 1},
                   {7, 2.5, 3, 660, 120, 4.5, 1, 1, 1, 1, 1}},
        ValuesCase{
            "LowEnds", {1, 1.0, 0, 110, 5, 1.0, 0, 0, 0, 0, 0}, {1, 1.0, 0, 110, 5, 1.0, 0, 0, 0, 0, 0}},
        ValuesCase{"HighEnds",
                   {10, 10.0, 5, 880, 300, 10.0, 1, 1, 1, 1, 1},
                   {10, 10.0, 5, 880, 300, 10.0, 1, 1, 1, 1, 1}},
        // Random send's drawing speed has the same range as the other one.
        ValuesCase{"BelowTheRanges",
                   {0, 0.5, -1, 109, 4, 0.25, 0, 0, 0, 0, 0},
                   {1, 1.0, 5, 110, 5, 1.0, 0, 0, 0, 0, 0}},
        ValuesCase{"AboveTheRanges",
                   {11, 10.5, 6, 881, 301, 12.0, 5, -3, 9, 2, INT_MIN},
                   {10, 10.0, 0, 880, 300, 10.0, 1, 1, 1, 1, 1}},
        ValuesCase{"Extremes",
                   {INT_MAX, -DBL_MAX, INT_MAX, INT_MIN, INT_MAX, -DBL_MAX, INT_MAX, 1, 0, 1, 0},
                   {10, 1.0, 0, 110, 300, 1.0, 1, 1, 0, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's defaults and the file's are one set: a first run writes what it runs on.
TEST(SettingsValues, DefaultsAgree) {
    // Default SettingsValues, read as if from a file.
    const Settings fromFile = Settings::fromValues(SettingsValues{});
    const Settings plain;
    EXPECT_TRUE(sameValues(fromFile.toValues(), plain.toValues()));
    // The default Settings, in turn, must equal default SettingsValues; with the line above this
    // makes all three one set.
    EXPECT_TRUE(sameValues(plain.toValues(), SettingsValues{}));
    // The defaults formatted must be exactly defaultsFile, so the first-run file matches these
    // bytes.
    EXPECT_EQ(formatSettings(plain.toValues()), defaultsFile);
}

// Kana 7 gives latin false: Settings holds latin, the opposite of the file's kana line. Numbers -1
// is on, while the signs and blind left at 0 stay off.
TEST(SettingsValues, KanaAndTheFlagsMapToBooleans) {
    SettingsValues v;
    v.kana = 7;
    v.numbers = -1;
    v.wiWe = 1;
    const Settings s = Settings::fromValues(v);
    EXPECT_FALSE(s.latin);
    EXPECT_TRUE(s.numbers);
    EXPECT_FALSE(s.signs);
    EXPECT_TRUE(s.wiWe);
    EXPECT_FALSE(s.blind);
}

// ---- the file's text ----

// The file is defined as "%f" writes it: the program must match the C library to the byte.
TEST(FileFormat, RealsAreWrittenAsPrintfWrites) {
    // The values cover both zeros, the smallest denormal, DBL_MAX and rounding edges such as 5e-7,
    // 1e-7 and 9.9999996. None of them is clamped, so formatSettings writes values as given.
    for (double x : {0.0, -0.0, 1.0, 2.5, 3.3, 5e-7, 1.5e-6, 2.0000005, 9.9999996, 1e-7, -1e-7, 0.1 + 0.2,
                     123456789.123456789, DBL_MAX, -DBL_MAX, DBL_MIN, 4.9e-324}) {
        SettingsValues v;
        v.drawSpeed = x;
        v.sendDrawSpeed = -x;
        // DBL_MAX under "%f" is 309 integer digits plus ".000000", and two such lines must fit.
        char expected[800];
        std::snprintf(expected, sizeof expected, "2\n%f\n0\n440\n60\n%f\n0\n0\n0\n0\n0\n", x, -x);
        EXPECT_EQ(formatSettings(v), expected) << x;
    }
}

// ---- through whole runs ----

// What the App holds after loading; the file it writes at exit follows from it.
struct Applied {
    // The values the App holds after loading the file, before anything is written back.
    int playMinutes;
    double drawSpeed;
    int waveform;
    int toneHz;
    int speedCpm;
    double sendDrawSpeed;
    // latin is the App's view of the kana line: 1 when that line reads 0.
    int latin, numbers, signs, wiWe, blind;
};

struct LoadCase {
    const char* name;
    const char* file;
    Applied applied;
    // The exact bytes expected in config.dat after shut-down.
    const char* writtenAtExit;  // to the byte
};

// The defaults as the App holds them; latin is 1 because the default kana line is 0.
const Applied defaults{2, 1.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0};

// Each line is parsed on its own, and a line that fails keeps its setting's default. Blanks, CRLF
// and a leading byte order mark are accepted; two values on one line are not. Reals such as "+2."
// and ".5e1" are accepted, but nan, inf and 1e999 are not. Lines past the eleventh are ignored.
// 4294967356 is 2^32 + 60, yet the speed becomes 300: huge integers clamp, not cut to 32 bits.
const std::vector<LoadCase> loadCases = {
    {"AllDefaults", defaultsFile, defaults, defaultsFile},
    {"EveryValueSet",
     "7\n2.5\n3\n660\n120\n4.5\n1\n1\n1\n1\n1\n",
     {7, 2.5, 3, 660, 120, 4.5, 0, 1, 1, 1, 1},
     "7\n2.500000\n3\n660\n120\n4.500000\n1\n1\n1\n1\n1\n"},
    {"PlayMinutesZeroClampsToOne",
     "0\n1\n0\n440\n60\n1\n0\n0\n0\n0\n0\n",
     {1, 1.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "1\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"PlayMinutes25ClampsToTen",
     "25\n1\n0\n440\n60\n1\n0\n0\n0\n0\n0\n",
     {10, 1.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "10\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"WaveformSevenWrapsToZero", "2\n1\n7\n440\n60\n1\n0\n0\n0\n0\n0\n", defaults, defaultsFile},
    {"WaveformMinusOneWrapsToFive",
     "2\n1\n-1\n440\n60\n1\n0\n0\n0\n0\n0\n",
     {2, 1.0, 5, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "2\n1.000000\n5\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"Tone50ClampsTo110",
     "2\n1\n0\n50\n60\n1\n0\n0\n0\n0\n0\n",
     {2, 1.0, 0, 110, 60, 1.0, 1, 0, 0, 0, 0},
     "2\n1.000000\n0\n110\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"Tone2000ClampsTo880",
     "2\n1\n0\n2000\n60\n1\n0\n0\n0\n0\n0\n",
     {2, 1.0, 0, 880, 60, 1.0, 1, 0, 0, 0, 0},
     "2\n1.000000\n0\n880\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"Speed4ClampsTo5",
     "2\n1\n0\n440\n4\n1\n0\n0\n0\n0\n0\n",
     {2, 1.0, 0, 440, 5, 1.0, 1, 0, 0, 0, 0},
     "2\n1.000000\n0\n440\n5\n1.000000\n0\n0\n0\n0\n0\n"},
    {"DrawSpeedHalfClampsToOne", "2\n0.5\n0\n440\n60\n1\n0\n0\n0\n0\n0\n", defaults, defaultsFile},
    {"DrawSpeed12ClampsToTen",
     "2\n12\n0\n440\n60\n1\n0\n0\n0\n0\n0\n",
     {2, 10.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "2\n10.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"DrawSpeed3Point3Stays",
     "2\n3.3\n0\n440\n60\n1\n0\n0\n0\n0\n0\n",
     {2, 3.3, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "2\n3.300000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"KanaLineFiveSelectsKanaWrittenAsOne",
     "2\n1\n0\n440\n60\n1\n5\n0\n0\n0\n0\n",
     {2, 1.0, 0, 440, 60, 1.0, 0, 0, 0, 0, 0},
     "2\n1.000000\n0\n440\n60\n1.000000\n1\n0\n0\n0\n0\n"},
    {"FlagsAnyNonZeroIsOn",
     "2\n1\n0\n440\n60\n1\n0\n-3\n9\n0\n2\n",
     {2, 1.0, 0, 440, 60, 1.0, 1, 1, 1, 0, 1},
     "2\n1.000000\n0\n440\n60\n1.000000\n0\n1\n1\n0\n1\n"},
    {"SendDrawSpeedZeroClampsToOne", "2\n1\n0\n440\n60\n0\n0\n0\n0\n0\n0\n", defaults, defaultsFile},
    {"SendDrawSpeed12ClampsToTen",
     "2\n1\n0\n440\n60\n12\n0\n0\n0\n0\n0\n",
     {2, 1.0, 0, 440, 60, 10.0, 1, 0, 0, 0, 0},
     "2\n1.000000\n0\n440\n60\n10.000000\n0\n0\n0\n0\n0\n"},
    {"EmptyFileGivesDefaults", "", defaults, defaultsFile},
    {"ShortFileKeepsTheRest",
     "4\n2\n",
     {4, 2.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "4\n2.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"CrLfLineEnds",
     "3\r\n2.0\r\n1\r\n500\r\n90\r\n2.0\r\n1\r\n1\r\n0\r\n1\r\n0\r\n",
     {3, 2.0, 1, 500, 90, 2.0, 0, 1, 0, 1, 0},
     "3\n2.000000\n1\n500\n90\n2.000000\n1\n1\n0\n1\n0\n"},
    {"ByteOrderMarkFromAnEditor",
     "\xEF\xBB\xBF"
     "3\r\n2.0\r\n1\r\n500\r\n90\r\n2.0\r\n1\r\n1\r\n0\r\n1\r\n0\r\n",
     {3, 2.0, 1, 500, 90, 2.0, 0, 1, 0, 1, 0},
     "3\n2.000000\n1\n500\n90\n2.000000\n1\n1\n0\n1\n0\n"},
    // Blanks around a value are no part of it; two values on one line are no value, and an
    // empty line is none either. Each line is its own setting's, whatever the others hold.
    {"BlanksAndOneLine",
     "  3 \t\n\t2.5  \n4 300 90\n\n 90\n 6 0 1 0 1 0\n1\n",
     {3, 2.5, 0, 440, 90, 1.0, 0, 0, 0, 0, 0},
     "3\n2.500000\n0\n440\n90\n1.000000\n1\n0\n0\n0\n0\n"},
    {"GarbageMidFileSpoilsOnlyItsLine",
     "3\n2.5\nsquare\n660\n120\n4\n1\n1\n1\n1\n1\n",
     {3, 2.5, 0, 660, 120, 4.0, 0, 1, 1, 1, 1},
     "3\n2.500000\n0\n660\n120\n4.000000\n1\n1\n1\n1\n1\n"},
    {"RealOnIntegerLineIsNoValue",
     "4.5\n3\n2\n",
     {2, 3.0, 2, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "2\n3.000000\n2\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    // A tone written with a fraction once turned the speed below it into 60, random send's
    // drawing speed into 0.7, kana on and blind off.
    {"ToneWithAFractionSpoilsOnlyTheTone",
     "2\n1.000000\n0\n600.7\n100\n2.000000\n0\n0\n0\n0\n1\n",
     {2, 1.0, 0, 440, 100, 2.0, 1, 0, 0, 0, 1},
     "2\n1.000000\n0\n440\n100\n2.000000\n0\n0\n0\n0\n1\n"},
    {"SignWithoutDigitsIsNoValue",
     "3\n2\n-\n660\n",
     {3, 2.0, 0, 660, 60, 1.0, 1, 0, 0, 0, 0},
     "3\n2.000000\n0\n660\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    // Every line damaged in its own way: each setting keeps its default.
    {"EveryLineDamagedGivesTheDefaults", "two\n1e\n0x1\n440Hz\n--60\n1,5\n+\n1 1\nyes\n\xEF\xBC\x91\non\n",
     defaults, defaultsFile},
    {"RealsWithoutLeadingOrTrailingDigits",
     "2\n+2.\n0\n440\n60\n.5e1\n",
     {2, 2.0, 0, 440, 60, 5.0, 1, 0, 0, 0, 0},
     "2\n2.000000\n0\n440\n60\n5.000000\n0\n0\n0\n0\n0\n"},
    {"LinesPastTheEleventhAreNotRead", "2\n1\n0\n440\n60\n1\n0\n0\n0\n0\n0\n1\n2\n", defaults, defaultsFile},
    {"HugeIntegersClamp",
     "99999999999999999999\n1\n0\n-99999999999999999999\n4294967356\n1\n0\n0\n0\n0\n1\n",
     {10, 1.0, 0, 110, 300, 1.0, 1, 0, 0, 0, 1},
     "10\n1.000000\n0\n110\n300\n1.000000\n0\n0\n0\n0\n1\n"},
    {"HugeWaveformWraps", "2\n1\n2147483648\n", defaults, defaultsFile},
    {"NanAndInfKeepDefaultsAndReadingGoesOn",
     "3\nnan\n2\n440\n60\n-inf\n1\n0\n0\n0\n0\n",
     {3, 1.0, 2, 440, 60, 1.0, 0, 0, 0, 0, 0},
     "3\n1.000000\n2\n440\n60\n1.000000\n1\n0\n0\n0\n0\n"},
    {"InfinityAndOverflowingReal",
     "3\nINFINITY\n2\n440\n60\n1e999\n1\n",
     {3, 1.0, 2, 440, 60, 1.0, 0, 0, 0, 0, 0},
     "3\n1.000000\n2\n440\n60\n1.000000\n1\n0\n0\n0\n0\n"},
    {"ExponentReals",
     "2\n2.5e0\n0\n440\n60\n35E-1\n",
     {2, 2.5, 0, 440, 60, 3.5, 1, 0, 0, 0, 0},
     "2\n2.500000\n0\n440\n60\n3.500000\n0\n0\n0\n0\n0\n"},
};

// Lets googletest print the case's name.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

// Checks every loaded setting, then the file during the run and after shut-down.
TEST_P(SettingsLoad, AppliesValuesAndWritesThemBackAtExit) {
    const LoadCase& c = GetParam();
    AppHarness h(c.file);
    ASSERT_TRUE(h.started());
    const App& app = h.app();
    const Settings& s = app.settings();
    const Applied& e = c.applied;
    EXPECT_EQ(s.playMinutes, e.playMinutes);
    EXPECT_DOUBLE_EQ(s.drawSpeed, e.drawSpeed);
    // The old previous-speed check has no counterpart (a rescale gets both speeds); the
    // speed in force at start is the note and tape one.
    EXPECT_DOUBLE_EQ(app.drawSpeed(), e.drawSpeed);
    EXPECT_EQ(static_cast<int>(s.waveform), e.waveform);
    // The tone's voice must be the one for the loaded waveform.
    EXPECT_EQ(app.tone().voice(), app.tone().voiceOf(s.waveform));
    EXPECT_EQ(s.toneHz, e.toneHz);
    // The playback rate scales 44100 by toneHz / 440, cut to an integer. 660 Hz gives 1.5 × 44100
    // = 66150, and 110 Hz gives 11025.
    const int rate = static_cast<int>(e.toneHz / 440.0 * 44100.0);
    EXPECT_EQ(app.tone().playbackRate(), rate);
    // The headless sound for that voice's handle must have been given the same rate.
    EXPECT_EQ(headless::sound(app.tone().voice().handle).frequency, rate);
    EXPECT_EQ(s.speedCpm, e.speedCpm);
    EXPECT_DOUBLE_EQ(s.sendDrawSpeed, e.sendDrawSpeed);
    // The Applied fields hold 0 or 1, while Settings holds booleans, so != 0 converts them.
    EXPECT_EQ(s.latin, e.latin != 0);
    EXPECT_EQ(s.numbers, e.numbers != 0);
    EXPECT_EQ(s.signs, e.signs != 0);
    EXPECT_EQ(s.wiWe, e.wiWe != 0);
    EXPECT_EQ(s.blind, e.blind != 0);
    // Nothing is written while the program runs.
    h.frames(3);
    // After three frames the file must still hold the original text byte for byte, even for inputs
    // the exit rewrites.
    EXPECT_EQ(h.folder.readSettings(), c.file);
    h.stop();
    // The exit save writes values in canonical form: reals as "%f", flags as 0 or 1 and exactly
    // eleven lines.
    EXPECT_EQ(h.folder.readSettings(), c.writtenAtExit);
    // The save goes through config.dat.tmp, which must not remain afterwards.
    EXPECT_FALSE(fs::exists(h.folder.path() / "config" / "config.dat.tmp"));
}

// The cases come from loadCases, and each is named by its name field.
INSTANTIATE_TEST_SUITE_P(Files, SettingsLoad, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random send's own drawing speed (brought into range as it is read) is the one in force
// there; the note and tape speed on line 2 is kept aside meanwhile.
struct SendSpeedCase {
    const char* name;
    // Only the sixth line changes; the rest of the file is fixed around it.
    const char* sendLine;  // line 6 of the file; line 2 is 3.5
    // Passed as one drawSpeedStep after switching to random send; each step is 0.5, as the
    // expected files show.
    int sendSteps;         // drawing-speed half steps taken in random send
    // With true, the test returns to tape and takes one half step there before shut-down.
    bool leaveFirst;       // back to the tape before exit, and one half step there
    const char* writtenAtExit;
};

void PrintTo(const SendSpeedCase& c, std::ostream* os) { *os << c.name; }

class SendDrawSpeed : public ::testing::TestWithParam<SendSpeedCase> {};

TEST_P(SendDrawSpeed, IsTakenUpIntoRangeAndSavedBesideTheOther) {
    const SendSpeedCase& c = GetParam();
    const std::string file = std::string("2\n3.5\n0\n440\n60\n") + c.sendLine + "\n0\n0\n0\n0\n0\n";
    AppHarness h(file.c_str());
    h.app().setMode(Mode::randomSend);
    if (c.sendSteps != 0) h.app().apply({ActionKind::drawSpeedStep, c.sendSteps});
    h.frames(1);
    EXPECT_DOUBLE_EQ(h.app().settings().drawSpeed, 3.5);
    // This also checks the clamping as read: a sendLine of "0.25" makes the speed in force 1.0.
    EXPECT_DOUBLE_EQ(h.app().drawSpeed(), h.app().settings().sendDrawSpeed);
    if (c.leaveFirst) {
        h.app().setMode(Mode::tape);
        h.app().apply({ActionKind::drawSpeedStep, +1});
        h.frames(1);
    }
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), c.writtenAtExit);
}

// 12 is read as 10, so one step down gives 9.5, not 11.5. In the third case, 2 plus two half steps
// gives 3.0, kept after leaving, while tape's 3.5 + 0.5 gives 4.0.
INSTANTIATE_TEST_SUITE_P(
    Files, SendDrawSpeed,
    ::testing::Values(SendSpeedCase{"BelowOneTakenUpAsOne", "0.25", 0, false,
                                    "2\n3.500000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
                      SendSpeedCase{"AboveTenStepsDownFromTen", "12", -1, false,
                                    "2\n3.500000\n0\n440\n60\n9.500000\n0\n0\n0\n0\n0\n"},
                      SendSpeedCase{"KeptAfterLeaving", "2", +2, true,
                                    "2\n4.000000\n0\n440\n60\n3.000000\n0\n0\n0\n0\n0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no config.dat, the defaults file is written during start-up, before any frame or exit.
TEST(SettingsFile, MissingFileIsWrittenWithDefaultsAtStart) {
    AppHarness h;
    ASSERT_TRUE(h.started());
    EXPECT_EQ(h.folder.readSettings(), defaultsFile);
    EXPECT_EQ(h.app().settings().playMinutes, 2);
    EXPECT_EQ(h.app().settings().toneHz, 440);
    // 440 + 110 = 550, which stays inside the 110 to 880 range, so the exit file shows 550
    // unchanged.
    h.app().apply({ActionKind::toneStep, +110});
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "2\n1.000000\n0\n550\n60\n1.000000\n0\n0\n0\n0\n0\n");
}

// Expected file: play minutes 2 + 7 = 9, draw speed 1.0 + 6 × 0.5 = 4.0 and speed 60 + 90 = 150.
// Random send's speed is 1.0 + 3 × 0.5 = 2.5.
TEST(SettingsFile, ChangesMadeWhileRunningAreSavedAtExit) {
    AppHarness h(defaultsFile);
    App& app = h.app();
    app.apply({ActionKind::speedStep, +90});
    app.apply({ActionKind::drawSpeedStep, +6});
    // 0 + 6 goes one past narrowPulse and wraps to sine; the -1 below then wraps to 5.
    app.apply({ActionKind::waveformStep, +6});  // past the end: back to the first
    app.apply({ActionKind::waveformStep, -1});
    app.apply({ActionKind::chooseKana});
    app.apply({ActionKind::toggleBlind});
    app.apply({ActionKind::playTimeStep, +7});
    // Random send's own drawing speed goes only through random send.
    app.setMode(Mode::randomSend);
    app.apply({ActionKind::drawSpeedStep, +3});
    // Switching away before shut-down must not lose the 2.5 that random send took.
    app.setMode(Mode::oscillator);
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "9\n4.000000\n5\n440\n150\n2.500000\n1\n0\n0\n0\n1\n");
}

// With no config folder nothing is created, not even the folder, and the run still starts on
// defaults.
TEST(SettingsFile, WithoutConfigFolderTheProgramRunsAndWritesNothing) {
    TempFolder folder;
    fs::remove_all(folder.path() / "config");
    headless::reset();
    FrameLoop loop;
    ASSERT_TRUE(loop.startUp("", 1));
    EXPECT_EQ(loop.app().settings().speedCpm, 60);
    EXPECT_DOUBLE_EQ(loop.app().drawSpeed(), 1.0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(loop.runFrame());
    loop.shutDown();
    EXPECT_FALSE(loop.started());
    // The temporary folder must stay empty after shut-down, so neither a file nor a config folder
    // was made.
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// A directory named config.dat is neither read nor replaced; the run falls back to defaults.
TEST(SettingsFile, ADirectoryInPlaceOfTheFileIsLeftAlone) {
    TempFolder folder;
    fs::create_directory(folder.path() / "config" / "config.dat");
    headless::reset();
    FrameLoop loop;
    ASSERT_TRUE(loop.startUp("", 1));
    EXPECT_EQ(loop.app().settings().playMinutes, 2);
    EXPECT_EQ(loop.app().settings().toneHz, 440);
    ASSERT_TRUE(loop.runFrame());
    loop.shutDown();
    EXPECT_TRUE(fs::is_directory(folder.path() / "config" / "config.dat"));
    // No temporary file is left beside the directory either.
    EXPECT_FALSE(fs::exists(folder.path() / "config" / "config.dat.tmp"));
}

// A save that cannot complete keeps the old file whole (never an emptied one).
TEST(SettingsFile, FailedSaveKeepsTheOldFile) {
    const std::string old = "5\n2.000000\n1\n600\n80\n3.000000\n1\n1\n0\n0\n0\n";
    AppHarness h(old.c_str());
    // A directory at the temporary path makes both this save and the exit save fail.
    fs::create_directory(h.folder.path() / "config" / "config.dat.tmp");
    // Tone 600 − 300 = 300, a change that would have to be written.
    h.app().apply({ActionKind::toneStep, -300});
    EXPECT_TRUE(h.app().saveSettings().isError());
    h.stop();
    // The old text must survive byte for byte, so a failed save never empties or truncates it.
    EXPECT_EQ(h.folder.readSettings(), old);
    EXPECT_TRUE(fs::is_directory(h.folder.path() / "config" / "config.dat.tmp"));
}

// A leftover config.dat.tmp with partial text must not block the save; it is overwritten and then
// gone.
TEST(SettingsFile, StaleTemporaryFileFromACrashIsReplaced) {
    AppHarness h(defaultsFile);
    std::ofstream(h.folder.path() / "config" / "config.dat.tmp") << "half writ";
    h.app().apply({ActionKind::speedStep, +40});
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "2\n1.000000\n0\n440\n100\n1.000000\n0\n0\n0\n0\n0\n");
    EXPECT_FALSE(fs::exists(h.folder.path() / "config" / "config.dat.tmp"));
}

// formatSettings and parseSettings are used here without Settings, so no clamping takes place.
TEST(SettingsFile, ExtremeRealsSurviveARoundTrip) {
    SettingsValues v;
    v.sendDrawSpeed = -1.7976931348623157e308;
    v.drawSpeed = 1e-7;
    const std::string text = formatSettings(v);
    // 1e-7 under "%f" rounds to "0.000000", the second line preceded by "2\n".
    EXPECT_NE(text.find("\n0.000000\n"), std::string::npos);
    const SettingsValues back = parseSettings(text);
    // -DBL_MAX is written out in full by "%f" and must be read back as the same value.
    EXPECT_DOUBLE_EQ(back.sendDrawSpeed, v.sendDrawSpeed);
    EXPECT_EQ(back.blind, 0);
    // The later lines must still be read after the 300-odd-digit line.
    EXPECT_EQ(back.speedCpm, 60);
}

struct TimingCase {
    // Characters per minute, loaded from the file or reached by steps from 60.
    int speedCpm;
    double drawSpeed;
    // The expected dot length in milliseconds.
    double dotMs;
    // The expected dot length on screen, which also grows with drawSpeed.
    double dotPixels;
};

// Prints a case as, for example, "60 cpm at 2.5x".
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.speedCpm << " cpm at " << c.drawSpeed << "x"; }

class DotTiming : public ::testing::TestWithParam<TimingCase> {};

// The same timing must come from a file and from board steps, so both paths derive it from the
// settings alone.
TEST_P(DotTiming, FromFileAndFromSteps) {
    const TimingCase& c = GetParam();
    const std::string file =
        "2\n" + std::to_string(c.drawSpeed) + "\n0\n440\n" + std::to_string(c.speedCpm) + "\n";
    {
        AppHarness fromFile(file.c_str());
        EXPECT_DOUBLE_EQ(fromFile.app().dotMs(), c.dotMs);
        EXPECT_DOUBLE_EQ(fromFile.app().dotPixels(), c.dotPixels);
    }
    AppHarness fromSteps(defaultsFile);
    App& app = fromSteps.app();
    app.apply({ActionKind::speedStep, c.speedCpm - 60});
    // Half steps from 1.0: 2.5 gives 3 steps and 10.0 gives 18.
    app.apply({ActionKind::drawSpeedStep, static_cast<int>((c.drawSpeed - 1.0) / 0.5)});
    EXPECT_DOUBLE_EQ(app.dotMs(), c.dotMs);
    EXPECT_DOUBLE_EQ(app.dotPixels(), c.dotPixels);
}

// The table's values fit dotMs = 6000 / cpm and dotPixels = 0.06 × dotMs × drawSpeed. 120 cpm at
// 10x gives 50 ms and 30 pixels.
INSTANTIATE_TEST_SUITE_P(Speeds, DotTiming,
                         ::testing::Values(TimingCase{60, 1.0, 100.0, 6.0}, TimingCase{300, 1.0, 20.0, 1.2},
                                           TimingCase{5, 1.0, 1200.0, 72.0}, TimingCase{60, 2.5, 100.0, 15.0},
                                           TimingCase{120, 10.0, 50.0, 30.0}));

// The board's steps keep every setting in range. (The old case also followed the
// previous drawing speed, which is gone: a rescale is handed both speeds.)
TEST(Steps, ClampAndWrap) {
    AppHarness h("2\n3.3\n0\n440\n60\n");  // 3.3 is no half step: only a file gives it
    App& app = h.app();
    const Settings& s = app.settings();

    // A half step is added to 3.3, giving 3.8, so it is not snapped to the half-step grid.
    app.apply({ActionKind::drawSpeedStep, +1});
    EXPECT_DOUBLE_EQ(s.drawSpeed, 3.8);
    // 3.8 + 6.5 = 10.3 clamps to 10.0.
    app.apply({ActionKind::drawSpeedStep, +13});
    EXPECT_DOUBLE_EQ(s.drawSpeed, 10.0);
    // 10.0 − 9.5 = 0.5 clamps to 1.0, which at 60 cpm gives 6 pixels a dot.
    app.apply({ActionKind::drawSpeedStep, -19});
    EXPECT_DOUBLE_EQ(s.drawSpeed, 1.0);
    EXPECT_DOUBLE_EQ(app.dotPixels(), 6.0);

    // 60 + 241 = 301 clamps to 300, and 300 − 296 = 4 clamps to 5.
    app.apply({ActionKind::speedStep, +241});
    EXPECT_EQ(s.speedCpm, 300);
    app.apply({ActionKind::speedStep, -296});
    EXPECT_EQ(s.speedCpm, 5);

    // 0 + 5 reaches narrowPulse, and the next +1 goes past the end and wraps to sine.
    app.apply({ActionKind::waveformStep, +5});
    app.apply({ActionKind::waveformStep, +1});
    EXPECT_EQ(s.waveform, Waveform::sine);
    app.apply({ActionKind::waveformStep, -1});
    EXPECT_EQ(s.waveform, Waveform::narrowPulse);
    // Stepping the waveform also switches the tone's voice.
    EXPECT_EQ(app.tone().voice(), app.tone().voiceOf(Waveform::narrowPulse));

    // 440 + 430 = 870, then +20 = 890 clamps to 880, giving a rate of 2 × 44100 = 88200.
    app.apply({ActionKind::toneStep, +430});
    app.apply({ActionKind::toneStep, +20});
    EXPECT_EQ(s.toneHz, 880);
    EXPECT_EQ(app.tone().playbackRate(), 88200);
    // 880 − 765 = 115, then −10 = 105 clamps to 110, giving 11025.
    app.apply({ActionKind::toneStep, -765});
    app.apply({ActionKind::toneStep, -10});
    EXPECT_EQ(s.toneHz, 110);
    EXPECT_EQ(headless::sound(app.tone().voice().handle).frequency, 11025);
}

// The new sample gets the current pitch when the waveform changes.
TEST(Steps, WaveformChangeCarriesThePitch) {
    // This short file leaves the other lines at their defaults; 330 Hz gives 330 / 440 × 44100 =
    // 33075.
    AppHarness h("2\n1\n0\n330\n");
    App& app = h.app();
    app.apply({ActionKind::waveformStep, +3});
    EXPECT_EQ(app.tone().voice(), app.tone().voiceOf(Waveform::sawtooth));
    // The new voice's headless sound must already have the 330 Hz rate, without any tone step.
    EXPECT_EQ(headless::sound(app.tone().voice().handle).frequency, 33075);
}

}  // namespace
