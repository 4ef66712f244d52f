// Worst-case frames and text composition, timed on the headless kit: the cost of the
// program's own update and drawing with nothing of SDL in the way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <random>

#include "app/App.h"
#include "app/FrameLoop.h"
#include "app/TextScorer.h"
#include "bench/BenchProgram.h"
#include "modes/NoteMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "platform/headless/headless.h"

namespace {

using Clock = std::chrono::steady_clock;

// One frame, timed alone; the drawing log is emptied outside the timing so it stays small.
void timedFrame(benchmark::State& state, FrameLoop& loop) {
    headless::clearDrawLog();
    const auto begin = Clock::now();
    const bool ran = loop.runFrame();
    const auto end = Clock::now();
    if (!ran) state.SkipWithError("the program asked to quit");
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
}

// Untimed frames to build up a state.
void frames(FrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i) {
        headless::clearDrawLog();
        loop.runFrame();
    }
}

// Z pressed in one frame and released in the next, n times: n short marks.
void tapZ(FrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i) {
        headless::pressKey(kit::key::z);
        frames(loop, 1);
        headless::releaseKey(kit::key::z);
        frames(loop, 1);
    }
}

// Random send with the largest text running with demo, after 10000 keyed marks; the
// timed frames go on keying every other frame. The text is long enough not to end meanwhile.
void WorstFrame_RandomSend(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("no program");
    program.setMode(Mode::randomSend);
    program.apply({ActionKind::toggleDemo});
    program.apply({ActionKind::playPause});
    tapZ(program.loop(), 10000);
    bool down = false;
    for (auto _ : state) {
        down = !down;
        down ? headless::pressKey(kit::key::z) : headless::releaseKey(kit::key::z);
        timedFrame(state, program.loop());
    }
    if (!program.app().sendRunning()) state.SkipWithError("the text ended during the run");
    const RandomSendMode* send = program.app().modeAs<RandomSendMode>();
    state.counters["sentMarks"] = static_cast<double>(send->sentMarks().size());
    state.counters["keyedMarks"] = static_cast<double>(send->keyedMarks().size());
}
BENCHMARK(WorstFrame_RandomSend)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Tape mode with 10000 marks (one-frame dots at drawing speed 1, the densest tape), the
// key held so the tape runs and every mark moves each frame.
void WorstFrame_Tape(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::Settings{});
    if (!program.started()) return state.SkipWithError("no program");
    program.setMode(Mode::tape);
    tapZ(program.loop(), 9999);
    headless::pressKey(kit::key::z);
    for (auto _ : state) timedFrame(state, program.loop());
    state.counters["marks"] = static_cast<double>(program.app().modeAs<TapeMode>()->marks().size());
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
    program.setMode(Mode::note);
    headless::pressKey(kit::key::z);
    while (program.app().modeAs<NoteMode>()->lineY() < 590.0) frames(program.loop(), 1);
    for (auto _ : state) timedFrame(state, program.loop());
}
BENCHMARK(WorstFrame_Note)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Composing the largest text: 3000 characters from the kana pool with every option, into
// a fresh transmission each time, as on the first play.
void GenerateText(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("no program");
    program.setMode(Mode::randomSend);
    const App& app = program.app();
    const SendLayout layout{app.settings(), app.dotMs(), app.dotPixels()};
    std::mt19937 random(1);
    std::optional<RandomSendMode> mode;
    for (auto _ : state) {
        mode.emplace();
        const auto begin = Clock::now();
        mode->generateText(layout, random);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        state.counters["marks"] = static_cast<double>(mode->sentMarks().size());
        mode.reset();  // freeing the text is not composing it
    }
    state.counters["characters"] = app.settings().speedCpm * app.settings().playMinutes;
}
BENCHMARK(GenerateText)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Scoring a whole try as it ends: the largest text keyed along mark for mark, a frame
// late, for two minutes (the card and the history's figures after a stop there): the
// reading finished, the last characters judged, the verdicts summed and every mark's
// figures. Timed on copies of the program's scorer and mode as they stand.
void ScoreWholeText(benchmark::State& state) {
    headless::reset();
    bench::Program program(bench::largestText());
    if (!program.started()) return state.SkipWithError("no program");
    program.setMode(Mode::randomSend);
    program.apply({ActionKind::playPause});
    const RandomSendMode* send = program.app().modeAs<RandomSendMode>();
    // Two minutes of the text keyed along: the lit marks held down.
    for (int i = 0; i < 60 * 120; ++i) {
        bool lit = false;
        for (const SentMark& m : send->sentMarks()) lit = lit || m.lit;
        lit ? headless::pressKey(kit::key::z) : headless::releaseKey(kit::key::z);
        frames(program.loop(), 1);
    }
    headless::releaseKey(kit::key::z);
    TextScore score;
    for (auto _ : state) {
        TextScorer scorer = program.app().textScorer();
        RandomSendMode mode = *send;
        const auto begin = Clock::now();
        score = scorer.finish(mode);
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    state.counters["characters"] = score.charsTotal;
    state.counters["right"] = score.charsRight;
    state.counters["keyedMarks"] = static_cast<double>(send->keyedTimes().size());
}
BENCHMARK(ScoreWholeText)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
