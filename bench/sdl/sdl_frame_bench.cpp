// Whole frames through the SDL kit, one per practice mode: update, the practice area,
// the board and the panel with every text, rasterised and presented. Runs under SDL's
// offscreen video driver unless SDL_VIDEODRIVER names another (x11 under Xvfb, say).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/App.h"
#include "app/FrameLoop.h"
#include "bench/BenchProgram.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "platform/sdl/SdlTestAccess.h"

namespace {

using Clock = std::chrono::steady_clock;

// The kit paces frames by SDL's performance counter. Building a state by keying takes
// thousands of frames, so while one is built the counter is run ahead a second at every
// read: each frame then counts as late and starts without waiting. Timed frames see the
// real counter (plus the fixed lead gained), so their pacing is untouched.
bool fastForward = false;
Uint64 counterLead = 0;

}  // namespace

// Found before SDL's own by the kit's calls, which link against this executable first.
extern "C" Uint64 SDL_GetPerformanceCounter(void) {
    static const auto origin = Clock::now();
    const Uint64 real = static_cast<Uint64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count());
    if (fastForward) counterLead += 1'000'000'000ull;
    return real + counterLead;
}
extern "C" Uint64 SDL_GetPerformanceFrequency(void) { return 1'000'000'000ull; }

namespace {

// Moves the mouse on or off a panel button, so each frame differs from the one before.
void hover(bool onButton) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = onButton ? 780 : 700;
    event.motion.y = onButton ? 366 : 580;
    SDL_PushEvent(&event);
}

// Z going down before the next frame. SDL's keyboard state does not take pushed events,
// so the key reads as held in that frame only; pushed every frame it stays held.
void pushZ() {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = SDL_SCANCODE_Z;
    event.key.keysym.sym = SDLK_z;
    event.key.timestamp = SDL_GetTicks();
    SDL_PushEvent(&event);
}

// One frame timed alone. The kit paces frames at 60 per second, so the wait for the
// next frame's time is spent before the timing starts: presenting then never sleeps.
void timedFrame(benchmark::State& state, FrameLoop& loop, bool onButton) {
    std::this_thread::sleep_for(std::chrono::microseconds(17500));
    hover(onButton);
    const auto begin = Clock::now();
    const bool ran = loop.runFrame();
    const auto end = Clock::now();
    if (!ran) state.SkipWithError("the program asked to quit");
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
}

template <class BeforeFrame>
void runFrames(benchmark::State& state, FrameLoop& loop, BeforeFrame beforeFrame, bool stillMouse = false) {
    bool onButton = false;
    for (auto _ : state) {
        if (!stillMouse) onButton = !onButton;
        beforeFrame();
        timedFrame(state, loop, onButton);
    }
}

void nothing() {}

// Mode 0: nothing moves; only the hovered button changes.
void SdlFrame_Oscillator(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    program.setMode(Mode::oscillator);
    runFrames(state, program.loop(), nothing);
}

// Mode 0 with nothing changing at all: the frame the kit neither rasterises nor presents.
void SdlFrame_Unchanged(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    program.setMode(Mode::oscillator);
    runFrames(state, program.loop(), nothing, true);
}

// Mode 1 with Z held: ink goes onto the page surface every frame.
void SdlFrame_Note(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    program.setMode(Mode::note);
    runFrames(state, program.loop(), pushZ);
    if (!program.app().straightKey().held()) state.SkipWithError("Z did not read as held");
}

// Mode 2 with 10000 marks keyed one frame each at drawing speed 1 (the densest tape:
// ~300 visible), then Z held so the tape runs.
void SdlFrame_Tape(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    program.setMode(Mode::tape);
    fastForward = true;
    for (int i = 0; i < 2 * (static_cast<int>(TapeMode::markLimit) - 1); ++i) {
        if (i % 2 == 0) pushZ();
        program.loop().runFrame();
    }
    fastForward = false;
    runFrames(state, program.loop(), pushZ);
    const std::size_t marks = program.app().modeAs<TapeMode>()->marks().size();
    if (marks != TapeMode::markLimit) state.SkipWithError("the tape did not get its marks");
    state.counters["marks"] = static_cast<double>(marks);
}

// Mode 3 with the largest text running with demo, Z tapped every other frame, in a window
// state.range(0) pixels wide (4:3): 800 as it opens, 1920 as full screen on a 2560 x 1440
// screen draws it (2.4 times).
void SdlFrame_RandomSend(benchmark::State& state) {
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    const int width = static_cast<int>(state.range(0));
    kit::sdltest::resizeWindow(width, width * 3 / 4);
    program.setMode(Mode::randomSend);
    program.apply({ActionKind::toggleDemo});
    program.apply({ActionKind::playPause});
    bool down = false;
    runFrames(state, program.loop(), [&down] {
        down = !down;
        if (down) pushZ();
    });
    if (!program.app().sendRunning()) state.SkipWithError("the text ended during the run");
    state.counters["keyedMarks"] =
        static_cast<double>(program.app().modeAs<RandomSendMode>()->keyedMarks().size());
}

void registerAll() {
    for (auto* bench : {benchmark::RegisterBenchmark("SdlFrame_Oscillator", SdlFrame_Oscillator),
                        benchmark::RegisterBenchmark("SdlFrame_Unchanged", SdlFrame_Unchanged),
                        benchmark::RegisterBenchmark("SdlFrame_Note", SdlFrame_Note),
                        benchmark::RegisterBenchmark("SdlFrame_Tape", SdlFrame_Tape),
                        benchmark::RegisterBenchmark("SdlFrame_RandomSend", SdlFrame_RandomSend)
                            ->Arg(800)
                            ->Arg(1920)})
        bench->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    // No screen and no sound card needed; an explicit choice in the environment wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
