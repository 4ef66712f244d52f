// The side tone on its own over the headless kit: its two gates, each in a voice of its
// own, silence, the waveform and pitch changing while it sounds, the demo's interval, the
// volume, and voices that failed to load.
#include "audio/SideTone.h"

#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/Harness.h"

namespace {

// A fresh kit under each tone: handles and counters start from nothing.
struct FreshKit {
    FreshKit() { headless::reset(); }
};

class SideToneTest : public ::testing::Test {
protected:
    const headless::SoundState& voice(Waveform w) { return headless::sound(tone.voiceOf(w).handle); }
    const headless::SoundState& demoVoice(Waveform w) { return headless::sound(tone.demoVoiceOf(w).handle); }
    // Whether the kit sounds the waveform now: the user's loop, or a demo span over this moment.
    bool sounding(Waveform w) { return voice(w).playing || demoVoice(w).spanAt(kit::millis()); }
    // How many voices the kit is sounding: a tone never sounds two at once.
    int playingVoices() {
        int n = 0;
        for (int i = 0; i < waveformCount; ++i) n += sounding(static_cast<Waveform>(i)) ? 1 : 0;
        return n;
    }

    FreshKit kit_;
    SideTone tone{""};
};

char bit(bool b) { return b ? '1' : '0'; }

// Operations, one a step: 'U'/'u' open/close the user's gate, 'D' schedules a demo span
// over this moment and 'd' cancels the demo, 's' silence. The demo never touches the loop,
// which follows the user's gate alone (started/stopped count the loop's starts and stops).
struct GateCase {
    const char* name;
    const char* steps;
    const char* user;
    const char* demo;
    const char* playing;
    int started;
    int stopped;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class Gates : public SideToneTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gates, SoundWhileEitherIsOpen) {
    const GateCase& c = GetParam();
    std::string user, demo, playing;
    for (const char* p = c.steps; *p; ++p) {
        switch (*p) {
            case 'U':
                tone.openUserGate();
                break;
            case 'u':
                tone.closeUserGate();
                break;
            case 'D':
                tone.scheduleDemo(kit::millis(), 100.0);
                break;
            case 'd':
                tone.cancelDemo();
                break;
            default:
                tone.silence();
        }
        user += bit(tone.userGateOpen());
        const bool demoNow = tone.demoSoundingAt(kit::millis());
        demo += bit(demoNow);
        playing += bit(sounding(Waveform::sine));
        EXPECT_EQ(demoVoice(Waveform::sine).spanAt(kit::millis()), demoNow);
        EXPECT_TRUE(voice(Waveform::sine).spans.empty()) << "the demo went to the user's voice";
        EXPECT_FALSE(demoVoice(Waveform::sine).playing) << "the user's key looped the demo's voice";
        EXPECT_EQ(tone.wanted(), tone.userGateOpen() || demoNow);
    }
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(demo, c.demo);
    EXPECT_EQ(playing, c.playing);
    EXPECT_EQ(voice(Waveform::sine).timesStarted, c.started);
    EXPECT_EQ(voice(Waveform::sine).timesStopped, c.stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Gates,
    ::testing::Values(GateCase{"UserKeying", "UuUu", "1010", "0000", "1010", 2, 2},
                      GateCase{"ReopeningDoesNotRestart", "UUU", "111", "000", "111", 1, 0},
                      GateCase{"ClosingClosedGatesStopsNothing", "uds", "000", "000", "000", 0, 0},
                      GateCase{"DemoEndsUnderTheUsersKey", "UDdu", "1110", "0100", "1110", 1, 1},
                      GateCase{"UserLetsGoUnderTheDemo", "DUud", "0100", "1110", "1110", 1, 1},
                      GateCase{"SilenceClosesBoth", "UDsU", "1101", "0100", "1101", 2, 1},
                      GateCase{"DemoAlone", "DdDd", "0000", "1010", "1010", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SideToneTest, WaveformChangeWhileSoundingSwitchesVoicesAtOnce) {
    tone.setPitch(330);
    tone.scheduleDemo(kit::millis(), 100.0);
    tone.setWaveform(Waveform::square);
    EXPECT_FALSE(sounding(Waveform::sine));
    EXPECT_EQ(demoVoice(Waveform::sine).timesCancelled, 1);
    EXPECT_TRUE(sounding(Waveform::square));
    EXPECT_TRUE(demoVoice(Waveform::square).spanAt(kit::millis())) << "the demo's span moved over";
    EXPECT_EQ(tone.voice(), tone.voiceOf(Waveform::square));
    EXPECT_EQ(tone.demoVoice(), tone.demoVoiceOf(Waveform::square));
    // The new voice takes the pitch already set.
    EXPECT_EQ(voice(Waveform::square).frequency, 33075);
    EXPECT_EQ(demoVoice(Waveform::square).frequency, 33075);
    tone.setWaveform(Waveform::narrowPulse);
    EXPECT_EQ(playingVoices(), 1);
    EXPECT_TRUE(sounding(Waveform::narrowPulse));
    tone.cancelDemo();
    EXPECT_EQ(playingVoices(), 0);
}

TEST_F(SideToneTest, WaveformChangeWhileSilentStartsNothing) {
    tone.setWaveform(Waveform::triangle);
    EXPECT_EQ(playingVoices(), 0);
    EXPECT_EQ(voice(Waveform::sine).timesStopped, 0);
    tone.openUserGate();
    EXPECT_TRUE(voice(Waveform::triangle).playing);
    EXPECT_EQ(voice(Waveform::sine).timesStarted, 0);
}

struct PitchCase {
    int hz;
    int rate;
};

void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.hz << " Hz"; }

class Pitch : public SideToneTest, public ::testing::WithParamInterface<PitchCase> {};

// The samples are 440 Hz at 44.1 kHz; a rate between whole hertz is cut, not rounded.
TEST_P(Pitch, RetunesTheSoundingVoiceWithoutRestartingIt) {
    const PitchCase c = GetParam();
    tone.openUserGate();
    tone.setPitch(c.hz);
    EXPECT_EQ(tone.playbackRate(), c.rate);
    EXPECT_EQ(voice(Waveform::sine).frequency, c.rate);
    EXPECT_TRUE(voice(Waveform::sine).playing);
    EXPECT_EQ(voice(Waveform::sine).timesStarted, 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, Pitch,
                         ::testing::Values(PitchCase{440, 44100}, PitchCase{110, 11025},
                                           PitchCase{220, 22050}, PitchCase{330, 33075},
                                           PitchCase{450, 45102}, PitchCase{880, 88200}));

// The demo sounds `semitones` above the user's tone: its voice at the tone's rate times
// 2^(semitones/12), cut to whole hertz as the user's is, while the user's keeps the tone's.
struct IntervalCase {
    int hz;
    int semitones;
    int userRate;
    int demoRate;
};

void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.hz << " Hz + " << c.semitones; }

class DemoInterval : public SideToneTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(DemoInterval, TheDemoSoundsAboveTheUsersTone) {
    const IntervalCase c = GetParam();
    // Set in either order, before or after the waveform: the rates follow.
    tone.setDemoInterval(c.semitones);
    tone.setPitch(c.hz);
    tone.openUserGate();
    tone.scheduleDemo(kit::millis(), 100.0);
    EXPECT_EQ(tone.playbackRate(), c.userRate);
    EXPECT_EQ(tone.demoPlaybackRate(), c.demoRate);
    EXPECT_EQ(voice(Waveform::sine).frequency, c.userRate);
    EXPECT_EQ(demoVoice(Waveform::sine).frequency, c.demoRate);
    EXPECT_TRUE(voice(Waveform::sine).playing);
    EXPECT_TRUE(demoVoice(Waveform::sine).spanAt(kit::millis()));

    tone.setWaveform(Waveform::sawtooth);
    EXPECT_EQ(voice(Waveform::sawtooth).frequency, c.userRate);
    EXPECT_EQ(demoVoice(Waveform::sawtooth).frequency, c.demoRate);
    EXPECT_TRUE(demoVoice(Waveform::sawtooth).spanAt(kit::millis()));

    // Changed while it sounds: only the demo's voice moves.
    tone.setDemoInterval(0);
    EXPECT_EQ(demoVoice(Waveform::sawtooth).frequency, c.userRate);
    EXPECT_EQ(voice(Waveform::sawtooth).frequency, c.userRate);
    EXPECT_EQ(voice(Waveform::sawtooth).timesStarted, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, DemoInterval,
    ::testing::Values(IntervalCase{440, 0, 44100, 44100}, IntervalCase{440, 4, 44100, 55562},
                      IntervalCase{440, 12, 44100, 88200}, IntervalCase{600, 7, 60136, 90102},
                      IntervalCase{450, 0, 45102, 45102}, IntervalCase{880, 12, 88200, 176400}));

// The volume reaches the kit as a gain: muted is silent whatever the level, and a level
// out of range is brought in rather than passed on.
TEST_F(SideToneTest, VolumeAndMuteSetTheKitsGain) {
    struct Case {
        int percent;
        bool muted;
        double gain;
    };
    for (const Case c :
         {Case{80, false, 0.8}, Case{100, false, 1.0}, Case{0, false, 0.0}, Case{100, true, 0.0},
          Case{50, true, 0.0}, Case{130, false, 1.0}, Case{-10, false, 0.0}, Case{30, false, 0.3}}) {
        tone.setVolume(c.percent, c.muted);
        EXPECT_DOUBLE_EQ(headless::soundVolume(), c.gain) << c.percent << " % muted " << c.muted;
    }
}

TEST(SideToneVoices, LoadFromTheSoundFolderUnderTheBase) {
    FreshKit kit;
    SideTone tone("data");
    const std::vector<std::string> files = {"sin.wav",   "square.wav",  "saw01.wav",
                                            "saw02.wav", "pulse01.wav", "pulse02.wav"};
    for (int i = 0; i < waveformCount; ++i) {
        const Waveform w = static_cast<Waveform>(i);
        const std::string file = "data/sound/" + files[static_cast<std::size_t>(i)];
        EXPECT_EQ(headless::sound(tone.voiceOf(w).handle).path, file);
        // The demo's voice: the same sample loaded again, so it has a rate of its own.
        EXPECT_EQ(headless::sound(tone.demoVoiceOf(w).handle).path, file);
        EXPECT_NE(tone.demoVoiceOf(w), tone.voiceOf(w));
    }
    EXPECT_EQ(tone.voice(), tone.voiceOf(Waveform::sine));
    EXPECT_EQ(tone.demoVoice(), tone.demoVoiceOf(Waveform::sine));
}

// A voice that failed to load: its waveform is silent, but the gates still count, and
// a change to a loaded voice sounds at once.
TEST(SideToneVoices, AFailedVoiceIsSilentAndTheGatesGoOn) {
    struct Guard {
        ~Guard() { headless::clearFailedFiles(); }
    } guard;
    headless::failFile("sound/square.wav");
    FreshKit kit;
    SideTone tone("");
    ASSERT_FALSE(tone.voiceOf(Waveform::square).valid());
    EXPECT_FALSE(tone.demoVoiceOf(Waveform::square).valid());
    const headless::SoundState& sine = headless::sound(tone.voiceOf(Waveform::sine).handle);

    tone.setWaveform(Waveform::square);
    tone.setPitch(550);
    tone.openUserGate();
    EXPECT_TRUE(tone.wanted());
    EXPECT_FALSE(sine.playing);
    EXPECT_EQ(sine.timesStarted, 0);

    tone.setWaveform(Waveform::sine);
    EXPECT_TRUE(sine.playing);
    EXPECT_EQ(sine.frequency, 55125);
    tone.setWaveform(Waveform::square);
    EXPECT_FALSE(sine.playing);
    tone.closeUserGate();
    EXPECT_FALSE(tone.wanted());
    EXPECT_EQ(sine.timesStarted, 1);
}

}  // namespace
