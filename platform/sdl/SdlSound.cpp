// Sound: the SDL audio device fed by our own Mixer, WAV loading into mono float voices,
// and the kit's sound functions. The mixer is touched only under its own lock, which the
// audio callback holds while it renders. While nothing sounds for a while the device is
// closed, so the program idles without an audio thread; the next tone opens it again.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/kit.h"
#include "platform/sdl/DeviceRate.h"
#include "platform/sdl/Mixer.h"
#include "platform/sdl/OutputMap.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SdlKitInternal.h"
#include "platform/sdl/SdlTestAccess.h"

namespace {

// At most this many frames per device buffer (2.9 ms). With PulseAudio, SDL asks for a
// target length of one buffer, so this is most of the way from mixer to ear; 256 frames
// measured some 4 ms later from key to tone, at half the audio thread's wake-ups.
constexpr int deviceFrames = 128;

constexpr double nominalFramesPerMs = sdlkit::Mixer::sampleRate / 1000.0;

// SDL 2 keeps its audio thread writing a buffer every period even when paused (2.9 ms here,
// some 4 % of a core). After this long with nothing sounding or scheduled the device is
// closed instead; reopening it for the next tone takes 3 to 6 ms with PulseAudio.
constexpr double idleCloseMs = 1500.0;

struct SoundState {
    std::mutex mixing;  // guards everything below up to the device; the callback holds it
    sdlkit::Mixer mixer;
    sdlkit::OutputMap map;  // where unwrapped millis() times land in the output
    double framesPerMs = nominalFramesPerMs;
    // A driver that plays in real time plays at the nominal rate: a busy machine's underruns,
    // which would make it look slow, are taken up by the mapping. The others pace themselves
    // by whole-ms sleeps and are measured.
    bool realTime = false;
    sdlkit::DeviceRate rate{nominalFramesPerMs};
    double perfToMs = 0.0;       // performance counter to ms ...
    double perfOriginMs = 0.0;   // ... on the clock SDL_GetTicks64 counts
    std::vector<float> scratch;  // one device buffer of mono mix
    SDL_AudioSpec spec{};        // what the device granted
    double lastHeardMs = 0.0;  // when the mixer last had something to play
    bool audioUp = false;
    // Only drivers that play in real time are closed when idle: the disk driver would start
    // its file again on reopening, and the dummy driver costs nothing.
    bool idleCloses = false;
    double idleAfterMs = idleCloseMs;
    bool suspended = false;  // closed for idleness: the next tone reopens it
    bool keptAwake = false;  // the program wants the device ready though nothing sounds
    bool reopenFailed = false;
    std::jthread closer;  // closes an idle device off the main thread (SDL may take a while)
    sdlkit::AudioDevice device;  // last member: closed first, before what its callback uses
};

SoundState& ss() {
    static SoundState& state = *new SoundState;  // never destroyed: nothing of the kit may run at exit
    return state;
}

template <typename Sample>
void writeFrames(const float* mono, int frames, int channels, Sample* out) {
    for (int i = 0; i < frames; ++i) {
        Sample value;
        if constexpr (std::is_same_v<Sample, float>)
            value = mono[i];
        else
            value = static_cast<Sample>(std::lround(mono[i] * 32767.0f));
        for (int c = 0; c < channels; ++c) *out++ = value;
    }
}

double nowMs(const SoundState& s) {
    return static_cast<double>(SDL_GetPerformanceCounter()) * s.perfToMs - s.perfOriginMs;
}

void startClock(SoundState& s) {
    s.perfToMs = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    const double perf = static_cast<double>(SDL_GetPerformanceCounter()) * s.perfToMs;
    // SDL_GetTicks64 truncates: its ms began on average half a ms before.
    s.perfOriginMs = perf - (static_cast<double>(SDL_GetTicks64()) + 0.5);
    s.rate.restart(nowMs(s));
    s.framesPerMs = s.rate.framesPerMs();
    s.map.restart(s.spec.samples, s.framesPerMs);
}

// Runs on SDL's audio thread with the device lock held.
void SDLCALL fillBuffer(void* user, Uint8* stream, int bytes) {
    SoundState& s = *static_cast<SoundState*>(user);
    const std::lock_guard lock(s.mixing);
    const double now = nowMs(s);
    if (!s.mixer.quiet()) s.lastHeardMs = now;
    if (!s.realTime) s.rate.observe(now, s.mixer.renderedFrames());
    s.framesPerMs = s.rate.framesPerMs();
    s.map.follow(s.mixer, now, s.framesPerMs);
    const int channels = s.spec.channels;
    const bool isFloat = s.spec.format == AUDIO_F32SYS;
    const int frameBytes = channels * (isFloat ? 4 : 2);
    int frames = bytes / frameBytes;
    while (frames > 0) {
        const int chunk = std::min(frames, static_cast<int>(s.scratch.size()));
        s.mixer.render(s.scratch.data(), chunk);
        if (isFloat)
            writeFrames(s.scratch.data(), chunk, channels, reinterpret_cast<float*>(stream));
        else
            writeFrames(s.scratch.data(), chunk, channels, reinterpret_cast<Sint16*>(stream));
        stream += chunk * frameBytes;
        frames -= chunk;
    }
}

bool mixable(const SDL_AudioSpec& spec) {
    return (spec.format == AUDIO_F32SYS || spec.format == AUDIO_S16SYS) &&
           (spec.channels == 1 || spec.channels == 2) && spec.freq == sdlkit::Mixer::sampleRate &&
           spec.samples > 0 && spec.samples <= deviceFrames;
}

// libasound writes a screenful of its own lines on standard error when there is no card; SDL's
// error says the same in one line, so those are muted while SDL looks for a device.
class AlsaMuted {
public:
    AlsaMuted() {
        library_ = SDL_LoadObject("libasound.so.2");
        if (library_)
            setHandler_ =
                reinterpret_cast<SetHandler>(SDL_LoadFunction(library_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(ignore);
        SDL_ClearError();  // a missing libasound is no error of the sound device
    }
    ~AlsaMuted() {
        if (setHandler_) setHandler_(nullptr);  // ALSA's own handler again
        if (library_) SDL_UnloadObject(library_);
    }
    AlsaMuted(const AlsaMuted&) = delete;
    AlsaMuted& operator=(const AlsaMuted&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}

    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

// Prefers the device's own format and channel count when the mixer can write it; otherwise
// asks for exactly float mono and lets SDL convert. The buffer size is never left to SDL.
SDL_AudioDeviceID openDevice(SoundState& s) {
    SDL_AudioSpec want{};
    want.freq = sdlkit::Mixer::sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = deviceFrames;
    want.callback = fillBuffer;
    want.userdata = &s;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        nullptr, 0, &want, &s.spec, SDL_AUDIO_ALLOW_FORMAT_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id != 0 && mixable(s.spec)) return id;
    if (id != 0) SDL_CloseAudioDevice(id);
    id = SDL_OpenAudioDevice(nullptr, 0, &want, &s.spec, 0);
    if (id != 0 && !mixable(s.spec)) {
        SDL_CloseAudioDevice(id);
        SDL_SetError("the device offers no format the mixer can write");
        return 0;
    }
    return id;
}

void reportSilent(const char* why) {
    std::fprintf(stderr, "velkaro: no sound device (%s): running without sound\n", *why ? why : "none found");
}

// The whole file as mono float samples at the mixer's rate; empty on failure.
std::vector<float> readWav(const std::string& path) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) return {};
    sdlkit::WavPtr owner(buffer);
    sdlkit::AudioStreamPtr stream(SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1,
                                                     sdlkit::Mixer::sampleRate));
    if (!stream || SDL_AudioStreamPut(stream.get(), buffer, static_cast<int>(length)) != 0 ||
        SDL_AudioStreamFlush(stream.get()) != 0)
        return {};
    const int bytes = SDL_AudioStreamAvailable(stream.get());
    std::vector<float> samples(static_cast<std::size_t>(bytes) / sizeof(float));
    if (samples.empty()) return {};
    const int got = SDL_AudioStreamGet(stream.get(), samples.data(), bytes);
    samples.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(float) : 0);
    return samples;
}

std::unique_lock<std::mutex> lockMixer() { return std::unique_lock(ss().mixing); }

// SDL's disk and dummy drivers sleep whole ms between buffers instead of following a clock.
bool playsInRealTime() {
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string name = driver ? driver : "";
    return name != "disk" && name != "dummy";
}

// Opens the device and starts it; false (with SDL's error set) when none opens.
bool startDevice(SoundState& s) {
    const SDL_AudioDeviceID id = openDevice(s);
    if (id == 0) return false;
    {
        const std::lock_guard lock(s.mixing);
        s.scratch.assign(static_cast<std::size_t>(s.spec.samples), 0.0f);
        startClock(s);
        s.realTime = playsInRealTime();
        s.lastHeardMs = nowMs(s);
    }
    s.device = sdlkit::AudioDevice(id);
    SDL_PauseAudioDevice(id, 0);
    return true;
}

// Main thread, before anything that must be heard: a device closed for idleness opens again.
void wake(SoundState& s) {
    if (!s.suspended) return;
    if (s.closer.joinable()) s.closer.join();  // one device at a time renders the mixer
    if (startDevice(s)) {
        s.suspended = false;
        s.reopenFailed = false;
        return;
    }
    // Still closed: each later tone tries again, and the user is told once.
    if (!s.reopenFailed) reportSilent(SDL_GetError());
    s.reopenFailed = true;
}

}  // namespace

namespace sdlkit {

void openSound() {
    SoundState& s = ss();
    if (s.device) return;
    // Without a device the mixer still keeps every voice's state: the program runs silent.
    const AlsaMuted muted;
    if (!s.audioUp) s.audioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!s.audioUp || !startDevice(s)) {
        reportSilent(SDL_GetError());
        return;
    }
    s.idleCloses = s.realTime;
    s.idleAfterMs = idleCloseMs;
}

void idleSound() {
    SoundState& s = ss();
    if (!s.device || !s.idleCloses || s.keptAwake) return;
    {
        const std::lock_guard lock(s.mixing);
        if (!s.mixer.quiet() || nowMs(s) - s.lastHeardMs < s.idleAfterMs) return;
    }
    const SDL_AudioDeviceID id = s.device.release();
    s.suspended = true;
    if (s.closer.joinable()) s.closer.join();
    s.closer = std::jthread([id] {
        SDL_PauseAudioDevice(id, 1);
        SDL_CloseAudioDevice(id);
    });
}

void closeSound() {
    SoundState& s = ss();
    if (s.closer.joinable()) s.closer.join();
    s.suspended = false;
    s.reopenFailed = false;
    s.keptAwake = false;
    s.device.close();
    s.mixer.removeAll();
    if (s.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.audioUp = false;
}

}  // namespace sdlkit

namespace kit {

int loadSound(const std::string& path) {
    std::vector<float> samples = readWav(path);
    if (samples.empty()) {
        sdlkit::reportMissing("sound", path);
        return -1;
    }
    auto lock = lockMixer();
    return ss().mixer.addVoice(std::move(samples));
}

void deleteAllSounds() {
    auto lock = lockMixer();
    ss().mixer.removeAll();
}

void playSoundLoop(int handle) {
    wake(ss());
    auto lock = lockMixer();
    ss().mixer.play(handle);
}

void stopSound(int handle) {
    auto lock = lockMixer();
    ss().mixer.stop(handle);
}

int isSoundPlaying(int handle) {
    auto lock = lockMixer();
    const sdlkit::Mixer& mixer = ss().mixer;
    if (!mixer.hasVoice(handle)) return -1;
    return mixer.isPlaying(handle) ? 1 : 0;
}

void setSoundFrequency(int handle, int hz) {
    auto lock = lockMixer();
    ss().mixer.setRate(handle, hz);
}

void playSoundSpan(int handle, double startMs, double lengthMs) {
    SoundState& s = ss();
    wake(s);
    if (!s.device) return;  // silent: nothing would ever render the span
    auto lock = lockMixer();
    // millis() wraps at 32 bits: take the start nearest the unwrapped now.
    const Uint64 ticks = SDL_GetTicks64();
    const double wrapped = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks)));
    const double start = static_cast<double>(ticks) + std::remainder(startMs - wrapped, 4294967296.0);
    s.map.addSpan(s.mixer, handle, start, lengthMs, nowMs(s));
}

void keepSoundAwake(bool on) {
    SoundState& s = ss();
    s.keptAwake = on;
    if (on) {
        wake(s);
    } else if (s.device) {
        const std::lock_guard lock(s.mixing);
        s.lastHeardMs = nowMs(s);  // the quiet counts from now
    }
}

void cancelSoundSpans(int handle) {
    auto lock = lockMixer();
    ss().mixer.cancelSpans(handle);
}

void setSoundVolume(double gain) {
    auto lock = lockMixer();
    ss().mixer.setGain(gain);
}

}  // namespace kit

namespace kit::sdltest {

int audioBufferFrames() { return ss().device ? ss().spec.samples : 0; }
void closeAudioWhenIdleFor(double ms) {
    ss().idleCloses = true;
    ss().idleAfterMs = ms;
}
bool audioDeviceOpen() { return static_cast<bool>(ss().device); }
int audioChannels() { return ss().device ? ss().spec.channels : 0; }

}  // namespace kit::sdltest
