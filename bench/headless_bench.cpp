// Worst-case frames and text composition, timed on the headless kit: the cost of the
// program's own update and drawing with nothing of SDL in the way.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/App.h"
#include "app/FrameLoop.h"
#include "bench/BenchProgram.h"
#include "modes/ModeSet.h"
#include "modes/NoteMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "platform/headless/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// One frame, timed alone; the drawing log is emptied outside the timing so it stays small.
void timedFrame(benchmark::State& state) {
    headless::clearDrawLog();
    const auto begin = Clock::now();
    const bool ran = frameLoop::runFrame();
    const auto end = Clock::now();
    if (!ran) state.SkipWithError("the program asked to quit");
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
}

// Untimed frames to build up a state.
void frames(int n) {
    for (int i = 0; i < n; ++i) {
        headless::clearDrawLog();
        frameLoop::runFrame();
    }
}

// Z pressed in one frame and released in the next, n times: n short marks.
void tapZ(int n) {
    for (int i = 0; i < n; ++i) {
        headless::pressKey(kit::key::z);
        frames(1);
        headless::releaseKey(kit::key::z);
        frames(1);
    }
}

// Mode 3 with the largest text running with demo, after 10000 keyed marks; the timed
// frames go on keying every other frame. The text is long enough not to end meanwhile.
void WorstFrame_RandomSend(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("no program");
    theApp->setMode(3);
    theApp->demoOn = 1;
    theApp->playPause();
    tapZ(10000);
    bool down = false;
    for (auto _ : state) {
        down = !down;
        down ? headless::pressKey(kit::key::z) : headless::releaseKey(kit::key::z);
        timedFrame(state);
    }
    if (theApp->sendRunning != 1) state.SkipWithError("the text ended during the run");
    state.counters["sentMarks"] = theApp->modeSet->randomSend->markCount;
    state.counters["keyedMarks"] = theApp->tapeMarkCount - 1;
}
BENCHMARK(WorstFrame_RandomSend)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Tape mode with 10000 marks (one-frame dots at drawing speed 1, the densest tape), the
// key held so the tape runs and every mark moves each frame.
void WorstFrame_Tape(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("no program");
    theApp->setMode(2);
    tapZ(9999);
    headless::pressKey(kit::key::z);
    for (auto _ : state) timedFrame(state);
    state.counters["marks"] = theApp->tapeMarkCount - 1;
}
BENCHMARK(WorstFrame_Tape)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Note mode with the page written full (the pen on its last line), the key held so ink
// goes onto the page every frame and the page is wiped and refilled when the line ends.
void WorstFrame_Note(benchmark::State& state) {
    headless::reset();
    bench::Settings settings;
    settings.drawSpeed = 10.0;
    bench::Program program(settings);
    if (!program.started()) return state.SkipWithError("no program");
    theApp->setMode(1);
    headless::pressKey(kit::key::z);
    while (theApp->modeSet->note->lineY < 590.0) frames(1);
    for (auto _ : state) timedFrame(state);
}
BENCHMARK(WorstFrame_Note)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Composing the largest text: 3000 characters from the kana pool with every option.
void GenerateText(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("no program");
    theApp->setMode(3);
    RandomSendMode& mode = *theApp->modeSet->randomSend;
    for (auto _ : state) {
        const auto begin = Clock::now();
        mode.generateText();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        state.counters["marks"] = mode.markCount;
        mode.clearSentMarks();
    }
    state.counters["characters"] = theApp->speedCpm * theApp->playMinutes;
}
BENCHMARK(GenerateText)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
