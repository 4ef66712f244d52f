// Sound through the SDL kit under the dummy driver: the device buffer, loading, the
// playing state seen by the program, missing files, and running without a device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "tests/sdl/SdlKitFixture.h"

namespace {

// One second of a 440 Hz sine at 44100 frames a second, peaking at 20000 of the 32767 a 16-bit
// sample allows. The tests write it out as a WAV file so they have a real sound to load.
std::vector<std::int16_t> sine440() {
    std::vector<std::int16_t> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
    return samples;
}

// The frame count is printed and recorded as a test property, so the size shows in the log even
// when the check passes. A size of 0 would mean no device opened, which the dummy driver must not
// give.
TEST_F(SdlKitTest, DeviceBufferIsAtMost256Frames) {
    const int frames = kit::sdltest::audioBufferFrames();
    std::cout << "audio device buffer: " << frames << " frames, " << kit::sdltest::audioChannels()
              << " channel(s)\n";
    RecordProperty("audioBufferFrames", frames);
    ASSERT_GT(frames, 0) << "the dummy driver opens a device";
    EXPECT_LE(frames, 256);
}

TEST_F(SdlKitTest, LoadedSoundPlaysAndStopsAsTheProgramSeesIt) {
    const std::string wav = temp.file("sine.wav");
    ASSERT_TRUE(sdltestutil::writeWav(wav, sine440()));
    const int sound = kit::loadSound(wav);
    ASSERT_GE(sound, 0);
    EXPECT_EQ(kit::isSoundPlaying(sound), 0);
    kit::playSoundLoop(sound);
    EXPECT_EQ(kit::isSoundPlaying(sound), 1);
    // Changing the rate while the sound loops must leave it playing. 66150 is one and a half times
    // 44100.
    kit::setSoundFrequency(sound, 66150);
    SDL_Delay(20);  // let the device pull a few buffers while it plays
    EXPECT_EQ(kit::isSoundPlaying(sound), 1) << "a loop never ends by itself";
    kit::stopSound(sound);
    EXPECT_EQ(kit::isSoundPlaying(sound), 0) << "answers at once, while the fade-out finishes";
    kit::playSoundLoop(sound);
    EXPECT_EQ(kit::isSoundPlaying(sound), 1);

    // After deleteAllSounds the handle names no sound, so isSoundPlaying gives -1, the same as for
    // a handle that never loaded.
    kit::deleteAllSounds();
    EXPECT_EQ(kit::isSoundPlaying(sound), -1);
}

// While nothing sounds the device is closed, so no audio thread runs; the next tone, or a
// span to come, opens it again at once. (Real-time drivers only, unless a test asks.)
TEST_F(SdlKitTest, IdleDeviceClosesAndTheNextToneOpensIt) {
    const std::string wav = temp.file("sine.wav");
    ASSERT_TRUE(sdltestutil::writeWav(wav, sine440()));
    const int sound = kit::loadSound(wav);
    ASSERT_GE(sound, 0);
    // The waits below, of 300 ms and more, are well past this 40 ms idle time. The 150 ms wait
    // with a tone held would outlast it if a playing sound did not keep the device open.
    kit::sdltest::closeAudioWhenIdleFor(40);
    // Presents frames in a loop until the given wall-clock milliseconds pass, rather than
    // sleeping, so the kit keeps getting frames as in a running program.
    const auto framesFor = [](Uint64 ms) {
        for (const Uint64 end = SDL_GetTicks64() + ms; SDL_GetTicks64() < end;) kit::presentFrame();
    };

    kit::playSoundLoop(sound);
    framesFor(150);
    EXPECT_TRUE(kit::sdltest::audioDeviceOpen()) << "a held tone keeps the device";
    kit::stopSound(sound);
    framesFor(300);
    EXPECT_FALSE(kit::sdltest::audioDeviceOpen()) << "closed after a while with nothing to play";
    EXPECT_EQ(kit::isSoundPlaying(sound), 0);

    kit::playSoundLoop(sound);
    EXPECT_TRUE(kit::sdltest::audioDeviceOpen()) << "the next tone opens it at once";
    EXPECT_EQ(kit::isSoundPlaying(sound), 1);
    kit::stopSound(sound);
    framesFor(300);
    ASSERT_FALSE(kit::sdltest::audioDeviceOpen());

    // The span starts 400 ms from now and ends at 500 ms. The check after 250 ms falls before it
    // starts. The one at about 850 ms comes after its end plus the 40 ms idle time.
    kit::playSoundSpan(sound, kit::millis() + 400, 100);
    EXPECT_TRUE(kit::sdltest::audioDeviceOpen()) << "a span to come opens it";
    framesFor(250);
    EXPECT_TRUE(kit::sdltest::audioDeviceOpen()) << "and keeps it open while the span waits";
    framesFor(600);
    EXPECT_FALSE(kit::sdltest::audioDeviceOpen()) << "the span over, it closes again";
}

TEST_F(SdlKitTest, SoundsOfOtherRatesLoad) {
    const std::string wav = temp.file("slow.wav");
    // 22050 frames of a constant value at 22050 frames a second, a rate other than the sine's
    // 44100.
    ASSERT_TRUE(sdltestutil::writeWav(wav, std::vector<std::int16_t>(22050, 1000), 22050));
    const int sound = kit::loadSound(wav);
    EXPECT_GE(sound, 0);
    EXPECT_EQ(kit::isSoundPlaying(sound), 0);
}

TEST_F(SdlKitTest, MissingOrBrokenSoundGivesMinusOneAndOneLineNamingIt) {
    const std::string missing = temp.file("no-such-tone.wav");
    const std::string broken = temp.file("broken.wav");
    { std::ofstream(broken) << "not a wave file"; }
    for (const std::string& path : {missing, broken}) {
        // Standard error is captured around each load alone, so the count of newlines covers only
        // what that failed load printed.
        testing::internal::CaptureStderr();
        const int handle = kit::loadSound(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(handle, -1);
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // Each call with -1 must return without harm. isSoundPlaying gives -1 for a handle that names
    // no sound.
    kit::playSoundLoop(-1);
    kit::stopSound(-1);
    kit::setSoundFrequency(-1, 44100);
    EXPECT_EQ(kit::isSoundPlaying(-1), -1);
}

struct AudioCase {
    const char* driver;  // SDL_AUDIODRIVER
    const char* device;  // AUDIODEV (the ALSA device SDL opens), or null
    bool silent;         // no device: one line on standard error, then silence
};

// Without a device the user is told once, in one line, and the program carries on silent:
// libasound's own screenful of complaints does not get through either.
TEST(SdlKitSilent, NoDeviceIsOneLineAndSoundCallsStayHarmless) {
    // The dummy driver opens a device and must print nothing. An unknown driver name, or ALSA
    // given a device that does not exist, must both leave the kit running silent.
    const AudioCase cases[] = {
        {"dummy", nullptr, false},
        {"no-such-driver", nullptr, true},
        {"alsa", "velkaro-no-such-pcm", true},
    };
    sdltestutil::TempDir temp;
    const std::string wav = temp.file("sine.wav");
    ASSERT_TRUE(sdltestutil::writeWav(wav, sine440()));
    for (const AudioCase& c : cases) {
        SCOPED_TRACE(c.driver);
        // Both variables are set before kit::start in each pass, so the driver and device for that
        // case apply to the start being checked.
        sdltestutil::ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        sdltestutil::ScopedEnv device("AUDIODEV", c.device);
        testing::internal::CaptureStderr();
        const int started = kit::start();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(started, 0) << kit::lastError();
        // The one message must open the captured text and be its only line, with the reason
        // between the opening and closing parts checked here.
        if (c.silent) {
            EXPECT_EQ(kit::sdltest::audioBufferFrames(), 0);
            EXPECT_EQ(err.rfind("velkaro: no sound device (", 0), 0u) << err;
            EXPECT_NE(err.find("): running without sound\n"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_GT(kit::sdltest::audioBufferFrames(), 0);
            EXPECT_EQ(err, "");
        }
        // With a device or without, the sound calls answer alike: the sound loads, reads 1 while
        // looping and 0 once stopped, then -1 after deletion.
        const int sound = kit::loadSound(wav);
        EXPECT_GE(sound, 0);
        kit::playSoundLoop(sound);
        kit::setSoundFrequency(sound, 22050);
        EXPECT_EQ(kit::isSoundPlaying(sound), 1);
        kit::stopSound(sound);
        EXPECT_EQ(kit::isSoundPlaying(sound), 0);
        kit::deleteAllSounds();
        EXPECT_EQ(kit::isSoundPlaying(sound), -1);
        // Each pass ends with shutdown, so the next pass starts the kit afresh under its own
        // driver.
        kit::shutdown();
    }
}

// The silent path on its own, without capturing standard error: start still returns 0, the buffer
// reads 0 frames, and a loaded sound still reports playing, then stopped.
TEST(SdlKitSilent, RunsWithoutAnAudioDevice) {
    sdltestutil::TempDir temp;
    sdltestutil::ScopedEnv noAudio("SDL_AUDIODRIVER", "no-such-driver");
    ASSERT_EQ(kit::start(), 0);
    EXPECT_EQ(kit::sdltest::audioBufferFrames(), 0);
    const std::string wav = temp.file("sine.wav");
    ASSERT_TRUE(sdltestutil::writeWav(wav, sine440()));
    const int sound = kit::loadSound(wav);
    EXPECT_GE(sound, 0);
    kit::playSoundLoop(sound);
    EXPECT_EQ(kit::isSoundPlaying(sound), 1);
    kit::stopSound(sound);
    EXPECT_EQ(kit::isSoundPlaying(sound), 0);
    kit::shutdown();
}

}  // namespace
