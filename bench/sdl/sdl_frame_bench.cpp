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
#include "modes/ModeSet.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMark.h"
#include "modes/TapeMode.h"

namespace {

using Clock = std::chrono::steady_clock;

// Moves the mouse on or off a panel button, so each frame differs from the one before.
void hover(bool onButton) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = onButton ? 780 : 700;
    event.motion.y = onButton ? 366 : 580;
    SDL_PushEvent(&event);
}

// One frame timed alone. The kit paces frames at 60 per second, so the wait for the
// next frame's time is spent before the timing starts: presenting then never sleeps.
void timedFrame(benchmark::State& state, bool onButton) {
    std::this_thread::sleep_for(std::chrono::microseconds(17500));
    hover(onButton);
    const auto begin = Clock::now();
    const bool ran = frameLoop::runFrame();
    const auto end = Clock::now();
    if (!ran) state.SkipWithError("the program asked to quit");
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
}

void runFrames(benchmark::State& state, void (*beforeFrame)(), bool stillMouse = false) {
    bool onButton = false;
    for (auto _ : state) {
        if (!stillMouse) onButton = !onButton;
        if (beforeFrame) beforeFrame();
        timedFrame(state, onButton);
    }
}

// Mode 0: nothing moves; only the hovered button changes.
void SdlFrame_Oscillator(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    theApp->setMode(0);
    runFrames(state, nullptr);
}

// Mode 0 with nothing changing at all: the frame the kit neither rasterises nor presents.
void SdlFrame_Unchanged(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    theApp->setMode(0);
    runFrames(state, nullptr, true);
}

// Mode 1 with the side tone on: ink goes onto the page surface every frame.
void SdlFrame_Note(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    theApp->setMode(1);
    runFrames(state, [] { theApp->toneOn = 1; });
}

// Mode 2 with 10000 one-pixel marks, one every other pixel (the densest tape), running.
void SdlFrame_Tape(benchmark::State& state) {
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    theApp->setMode(2);
    TapeMode& tape = *theApp->modeSet->tape;
    for (int i = 0; i < 10000; ++i) {
        tape.addMark();
        tape.openMark->start = 590.0 - 2.0 * (10000 - i);
        tape.openMark->end = tape.openMark->start + 1.0;
        tape.openMark->open = 0;
    }
    tape.openMark = nullptr;
    tape.shift(2.0 * 10000 - 590.0);  // the newest at the pen, the oldest far off to the left
    tape.atLive = 1;
    tape.scrollOffset = 0.0;
    runFrames(state, [] { theApp->toneOn = 1; });
}

// Mode 3 with the largest text running with demo, a keyed mark added every other frame.
void SdlFrame_RandomSend(benchmark::State& state) {
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("the SDL kit did not start");
    theApp->setMode(3);
    theApp->demoOn = 1;
    theApp->playPause();
    runFrames(state, [] {
        RandomSendMode& mode = *theApp->modeSet->randomSend;
        if (mode.openMark) {
            mode.openMark->open = 0;
            mode.openMark = nullptr;
        } else if (theApp->sendRunning == 1) {
            mode.addKeyedMark();
        }
    });
}

void registerAll() {
    for (auto* bench : {benchmark::RegisterBenchmark("SdlFrame_Oscillator", SdlFrame_Oscillator),
                        benchmark::RegisterBenchmark("SdlFrame_Unchanged", SdlFrame_Unchanged),
                        benchmark::RegisterBenchmark("SdlFrame_Note", SdlFrame_Note),
                        benchmark::RegisterBenchmark("SdlFrame_Tape", SdlFrame_Tape),
                        benchmark::RegisterBenchmark("SdlFrame_RandomSend", SdlFrame_RandomSend)})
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
