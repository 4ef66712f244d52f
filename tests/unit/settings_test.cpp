// Settings through whole runs: what a config file gives the App, what is written
// back at exit, the first-run defaults file, a save that cannot happen, the setters
// and the dot timing derived from them.
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/SettingsFile.h"
#include "tests/unit/Harness.h"

namespace {

const char* const defaultsFile = "2\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n";

// What the App holds after loading; the file it writes at exit follows from it.
struct Applied {
    int playMinutes;
    double drawSpeed;
    int waveform;
    int toneHz;
    int speedCpm;
    double sendDrawSpeed;
    int englishSet, numbersOn, signsOn, wiWeOn, blindOn;
};

struct LoadCase {
    const char* name;
    const char* file;
    Applied applied;
    const char* writtenAtExit;
};

const Applied defaults{2, 1.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0};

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
    {"SendDrawSpeedZeroStoredUnchanged",
     "2\n1\n0\n440\n60\n0\n0\n0\n0\n0\n0\n",
     {2, 1.0, 0, 440, 60, 0.0, 1, 0, 0, 0, 0},
     "2\n1.000000\n0\n440\n60\n0.000000\n0\n0\n0\n0\n0\n"},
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
     "\xEF\xBB\xBF" "3\r\n2.0\r\n1\r\n500\r\n90\r\n2.0\r\n1\r\n1\r\n0\r\n1\r\n0\r\n",
     {3, 2.0, 1, 500, 90, 2.0, 0, 1, 0, 1, 0},
     "3\n2.000000\n1\n500\n90\n2.000000\n1\n1\n0\n1\n0\n"},
    {"BlanksAndOneLine",
     "  3 \t 2.5   4 300 90 \n\n 6 0 1 0 1 0",
     {3, 2.5, 4, 300, 90, 6.0, 1, 1, 0, 1, 0},
     "3\n2.500000\n4\n300\n90\n6.000000\n0\n1\n0\n1\n0\n"},
    // Text that is no number stops every later read at it.
    {"GarbageMidFileKeepsTheRestAtDefaults",
     "3\n2.5\nsquare\n660\n120\n4\n1\n1\n1\n1\n1\n",
     {3, 2.5, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "3\n2.500000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    // "%d" stops at the point, so the next "%lf" reads ".5".
    {"RealOnIntegerLineSplits",
     "4.5\n3\n220\n",
     {4, 1.0, 3, 220, 60, 1.0, 1, 0, 0, 0, 0},
     "4\n1.000000\n3\n220\n60\n1.000000\n0\n0\n0\n0\n0\n"},
    {"SignWithoutDigitsStopsReading",
     "3\n2\n-\n660\n",
     {3, 2.0, 0, 440, 60, 1.0, 1, 0, 0, 0, 0},
     "3\n2.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"},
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
     "2\n2.5e0\n0\n440\n60\n7E-1\n",
     {2, 2.5, 0, 440, 60, 0.7, 1, 0, 0, 0, 0},
     "2\n2.500000\n0\n440\n60\n0.700000\n0\n0\n0\n0\n0\n"},
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, AppliesValuesAndWritesThemBackAtExit) {
    const LoadCase& c = GetParam();
    AppHarness h(c.file);
    ASSERT_TRUE(h.started());
    const App& app = h.app();
    const Applied& e = c.applied;
    EXPECT_EQ(app.playMinutes, e.playMinutes);
    EXPECT_DOUBLE_EQ(app.drawSpeed, e.drawSpeed);
    EXPECT_DOUBLE_EQ(app.previousDrawSpeed, e.drawSpeed);
    EXPECT_EQ(app.waveform, e.waveform);
    EXPECT_EQ(app.toneSound, app.toneSounds[static_cast<size_t>(e.waveform)]);
    EXPECT_EQ(app.toneHz, e.toneHz);
    EXPECT_DOUBLE_EQ(app.playbackRate, e.toneHz / 440.0 * 44100.0);
    EXPECT_EQ(headless::sound(app.toneSound).frequency, static_cast<int>(e.toneHz / 440.0 * 44100.0));
    EXPECT_EQ(app.speedCpm, e.speedCpm);
    EXPECT_DOUBLE_EQ(app.sendDrawSpeed, e.sendDrawSpeed);
    EXPECT_EQ(app.englishSet, e.englishSet);
    EXPECT_EQ(app.numbersOn, e.numbersOn);
    EXPECT_EQ(app.signsOn, e.signsOn);
    EXPECT_EQ(app.wiWeOn, e.wiWeOn);
    EXPECT_EQ(app.blindOn, e.blindOn);
    // Nothing is written while the program runs.
    h.frames(3);
    EXPECT_EQ(h.folder.readSettings(), c.file);
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), c.writtenAtExit);
    EXPECT_FALSE(fs::exists(h.folder.path() / "config" / "config.dat.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsLoad, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, MissingFileIsWrittenWithDefaultsAtStart) {
    AppHarness h;
    ASSERT_TRUE(h.started());
    EXPECT_EQ(h.folder.readSettings(), defaultsFile);
    EXPECT_EQ(h.app().playMinutes, 2);
    EXPECT_EQ(h.app().toneHz, 440);
    h.app().setToneHz(550);
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "2\n1.000000\n0\n550\n60\n1.000000\n0\n0\n0\n0\n0\n");
}

TEST(SettingsFile, ChangesMadeWhileRunningAreSavedAtExit) {
    AppHarness h(defaultsFile);
    App& app = h.app();
    app.setSpeed(150);
    app.setDrawSpeed(4.0);
    app.setWaveform(6);  // wraps to 0
    app.setWaveform(-1);
    app.englishSet = 0;
    app.blindOn = 1;
    app.playMinutes = 9;
    app.sendDrawSpeed = 2.5;
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "9\n4.000000\n5\n440\n150\n2.500000\n1\n0\n0\n0\n1\n");
}

TEST(SettingsFile, WithoutConfigFolderTheProgramRunsAndWritesNothing) {
    TempFolder folder;
    fs::remove_all(folder.path() / "config");
    headless::reset();
    ASSERT_EQ(frameLoop::startUp(), 0);
    EXPECT_EQ(theApp->speedCpm, 60);
    EXPECT_DOUBLE_EQ(theApp->drawSpeed, 1.0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(frameLoop::runFrame());
    frameLoop::shutDown();
    EXPECT_EQ(theApp, nullptr);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(SettingsFile, ADirectoryInPlaceOfTheFileIsLeftAlone) {
    TempFolder folder;
    fs::create_directory(folder.path() / "config" / "config.dat");
    headless::reset();
    ASSERT_EQ(frameLoop::startUp(), 0);
    EXPECT_EQ(theApp->playMinutes, 2);
    EXPECT_EQ(theApp->toneHz, 440);
    ASSERT_TRUE(frameLoop::runFrame());
    frameLoop::shutDown();
    EXPECT_TRUE(fs::is_directory(folder.path() / "config" / "config.dat"));
    EXPECT_FALSE(fs::exists(folder.path() / "config" / "config.dat.tmp"));
}

// A save that cannot complete keeps the old file whole (never an emptied one).
TEST(SettingsFile, FailedSaveKeepsTheOldFile) {
    const std::string old = "5\n2.000000\n1\n600\n80\n3.000000\n1\n1\n0\n0\n0\n";
    AppHarness h(old.c_str());
    fs::create_directory(h.folder.path() / "config" / "config.dat.tmp");
    h.app().setToneHz(300);
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), old);
    EXPECT_TRUE(fs::is_directory(h.folder.path() / "config" / "config.dat.tmp"));
}

TEST(SettingsFile, StaleTemporaryFileFromACrashIsReplaced) {
    AppHarness h(defaultsFile);
    std::ofstream(h.folder.path() / "config" / "config.dat.tmp") << "half writ";
    h.app().setSpeed(100);
    h.stop();
    EXPECT_EQ(h.folder.readSettings(), "2\n1.000000\n0\n440\n100\n1.000000\n0\n0\n0\n0\n0\n");
    EXPECT_FALSE(fs::exists(h.folder.path() / "config" / "config.dat.tmp"));
}

TEST(SettingsFile, ExtremeRealsSurviveARoundTrip) {
    SettingsValues v;
    v.sendDrawSpeed = -1.7976931348623157e308;
    v.drawSpeed = 1e-7;
    const std::string text = formatSettings(v);
    EXPECT_NE(text.find("\n0.000000\n"), std::string::npos);
    const SettingsValues back = parseSettings(text);
    EXPECT_DOUBLE_EQ(back.sendDrawSpeed, v.sendDrawSpeed);
    EXPECT_EQ(back.blind, 0);
    EXPECT_EQ(back.speedCpm, 60);
}

struct TimingCase {
    int speedCpm;
    double drawSpeed;
    double dotMs;
    double dotPixels;
};

class DotTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(DotTiming, FromFileAndFromSetters) {
    const TimingCase& c = GetParam();
    const std::string file =
        "2\n" + std::to_string(c.drawSpeed) + "\n0\n440\n" + std::to_string(c.speedCpm) + "\n";
    {
        AppHarness fromFile(file.c_str());
        EXPECT_DOUBLE_EQ(fromFile.app().dotMs, c.dotMs);
        EXPECT_DOUBLE_EQ(fromFile.app().dotPixels, c.dotPixels);
    }
    AppHarness fromSetters(defaultsFile);
    App& app = fromSetters.app();
    app.setSpeed(c.speedCpm);
    app.setDrawSpeed(c.drawSpeed);
    EXPECT_DOUBLE_EQ(app.dotMs, c.dotMs);
    EXPECT_DOUBLE_EQ(app.dotPixels, c.dotPixels);
}

INSTANTIATE_TEST_SUITE_P(Speeds, DotTiming,
                         ::testing::Values(TimingCase{60, 1.0, 100.0, 6.0}, TimingCase{300, 1.0, 20.0, 1.2},
                                           TimingCase{5, 1.0, 1200.0, 72.0}, TimingCase{60, 2.5, 100.0, 15.0},
                                           TimingCase{120, 10.0, 50.0, 30.0}));

TEST(Setters, ClampWrapAndRememberThePreviousDrawSpeed) {
    AppHarness h(defaultsFile);
    App& app = h.app();

    app.setDrawSpeed(3.3);
    EXPECT_DOUBLE_EQ(app.previousDrawSpeed, 1.0);
    app.setDrawSpeed(app.drawSpeed + 0.5);
    EXPECT_DOUBLE_EQ(app.drawSpeed, 3.8);
    EXPECT_DOUBLE_EQ(app.previousDrawSpeed, 3.3);
    app.setDrawSpeed(10.2);
    EXPECT_DOUBLE_EQ(app.drawSpeed, 10.0);
    app.setDrawSpeed(0.7);
    EXPECT_DOUBLE_EQ(app.drawSpeed, 1.0);
    EXPECT_DOUBLE_EQ(app.dotPixels, 6.0);

    app.setSpeed(301);
    EXPECT_EQ(app.speedCpm, 300);
    app.setSpeed(4);
    EXPECT_EQ(app.speedCpm, 5);

    app.setWaveform(5);
    app.setWaveform(app.waveform + 1);
    EXPECT_EQ(app.waveform, 0);
    app.setWaveform(app.waveform - 1);
    EXPECT_EQ(app.waveform, 5);
    EXPECT_EQ(app.toneSound, app.toneSounds[5]);

    app.setToneHz(870);
    app.setToneHz(app.toneHz + 20);
    EXPECT_EQ(app.toneHz, 880);
    EXPECT_DOUBLE_EQ(app.playbackRate, 88200.0);
    app.setToneHz(115);
    app.setToneHz(app.toneHz - 10);
    EXPECT_EQ(app.toneHz, 110);
    EXPECT_EQ(headless::sound(app.toneSound).frequency, 11025);
}

// The new sample gets the current pitch when the waveform changes.
TEST(Setters, WaveformChangeCarriesThePitch) {
    AppHarness h("2\n1\n0\n330\n");
    App& app = h.app();
    app.setWaveform(3);
    EXPECT_EQ(app.toneSound, app.toneSounds[3]);
    EXPECT_EQ(headless::sound(app.toneSound).frequency, 33075);
}

}  // namespace
