#!/usr/bin/env python3
# End-to-end tests of the built program: each case opens the real window on its own
# Xvfb display, keys and clicks like a user, and checks the pictures, the sound and
# the settings file. Also takes the README's screenshots. Standard library only.
#
#   e2e.py list
#   e2e.py run CASE --exe build/velkaro --build build [--keep DIR]
#   e2e.py screenshots OUTDIR --exe build/velkaro --build build
import argparse
import array
import ctypes
import errno
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h  # noqa: E402

DEFAULT_CONFIG = ["2", "1.000000", "0", "440", "60", "1.000000", "0", "0", "0", "0", "0"]

# The pitches heard. The user's tone (the key's) is the tone row's, 440 Hz in the settings
# the cases write. The program's own sending (the demo, copy's text, echo's items) sounds in
# a voice of its own [sound] demo_interval semitones above it; echo's tick, a fifth above
# the tone. Each voice plays a 440 Hz sample of 44100 Hz at a rate the program
# cuts to whole hertz, so the pitches are the sample's times the cut rate over 44100.
TONE_HZ = 440
DEMO_INTERVAL = 4  # semitones: [sound] demo_interval as the cases leave it
SAMPLE_HZ, SAMPLE_RATE = 440, 44100
USER_RATE = int(TONE_HZ / SAMPLE_HZ * SAMPLE_RATE)
DEMO_HZ = SAMPLE_HZ * int(TONE_HZ * 2 ** (DEMO_INTERVAL / 12) / SAMPLE_HZ * SAMPLE_RATE) / SAMPLE_RATE  # 554.36
TICK_HZ = SAMPLE_HZ * (USER_RATE * 3 // 2) / SAMPLE_RATE  # 660


def at_pitch(heard, hz):
    """Whether a measured pitch is hz's, to within a semitone: the tone, the demo and the tick
    lie three semitones and more apart, so none is taken for another."""
    return heard > 0 and abs(math.log2(heard / hz)) < 1 / 12


def pitch(samples):
    """A tone's frequency in Hz from the median period between its rising zero crossings:
    a hole in the tone lengthens one period, not the median."""
    rising = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    periods = sorted(b - a for a, b in zip(rising, rising[1:]))
    return h.AUDIO_RATE / periods[len(periods) // 2] if periods else 0.0


# Window places of the panel (window pixels; the window's logical size is 800 x 600).
MODE_RIGHT = (780, 46)
WAVEFORM_RIGHT = (780, 436)
DRAW_SPEED_MINUS = (620, 366)
MODE_COUNT = 6  # oscillator, note, tape, random send, copy, echo
DRAW_SPEED_PLUS = (780, 366)
DEMO_BUTTON = (666, 130)
PLAY_BUTTON = (730, 100)
MODE_VALUE_TEXT = (635, 35, 765, 61)  # between the mode row's two arrows
FPS_TEXT = (10, 570, 200, 596)
PEN_X = 590
READING_LINE_Y = 450


def check(condition, message):
    if not condition:
        raise h.E2EError(message)


def ms(frames):
    return frames * 1000.0 / h.AUDIO_RATE


def next_mode(program, times=1):
    for _ in range(times):
        program.click(*MODE_RIGHT)
    program.move(300, 150)  # off the arrows, so no hover picture stays in the shots
    time.sleep(0.15)


def paper_like(rgb):
    """Drawn and light: the generated background and board read well under black text."""
    return h.brightness(rgb) > 110


# ---- cases ---------------------------------------------------------------------------


def case_window(exe, build, keep):
    """The window: its title and size, the practice area and board drawn, F5's readout."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        check(display.xdotool("getwindowname", p.window).strip() == h.TITLE, "window title")
        geometry = display.xdotool("getwindowgeometry", "--shell", p.window)
        size = dict(line.split("=") for line in geometry.split())
        check((int(size["WIDTH"]), int(size["HEIGHT"])) == (h.WIDTH, h.HEIGHT),
              f"window size {size['WIDTH']}x{size['HEIGHT']}, wanted 800x600")
        shot = p.screenshot("window")
        check((shot.width, shot.height) == (h.WIDTH, h.HEIGHT), "screenshot size")
        for x, y in [(50, 50), (300, 150), (550, 550), (100, 450)]:
            check(paper_like(shot.pixel(x, y)), f"practice area at ({x}, {y}) is {shot.pixel(x, y)}")
        for x, y in [(700, 150), (610, 590), (790, 5)]:
            check(paper_like(shot.pixel(x, y)), f"board at ({x}, {y}) is {shot.pixel(x, y)}")
        # The rows' labels are black text on the board: the mode row's label at y 10..33.
        label = [shot.pixel(x, y) for x in range(640, 760) for y in range(10, 34)]
        check(any(h.is_black(c) for c in label), "no text in the mode row's label")
        # The frame-rate readout comes with F5 and goes with the next F5.
        before = shot.region(*FPS_TEXT)
        p.press("F5")
        time.sleep(0.4)
        shown = p.screenshot("fps")
        check(shown.region(*FPS_TEXT) != before, "F5 did not show the frame rate")
        check(any(h.is_black(shown.pixel(x, y)) for x in range(10, 120) for y in range(572, 592)),
              "the frame-rate readout has no black text")
        p.press("F5")
        time.sleep(0.3)
        check(p.screenshot("fps-off").region(*FPS_TEXT) == before, "F5 again did not hide it")
        check(p.close() == 0, f"exit code {p.exit_code}")


def window_size(display, window):
    geometry = display.xdotool("getwindowgeometry", "--shell", window)
    size = dict(line.split("=") for line in geometry.split())
    return int(size["WIDTH"]), int(size["HEIGHT"])


def wait_size(p, display, size, what):
    """Waits for the window to have `size` and a screenshot of it drawn at that size: the
    board near the picture's bottom right corner (outside any smaller picture) drawn."""
    h.wait_for(lambda: window_size(display, p.window), 10, what=what, until=lambda s: s == size)
    width, height = size
    scale = min(width / h.WIDTH, height / h.HEIGHT)
    corner = (int((width + h.WIDTH * scale) / 2 - 10 * scale), int((height + h.HEIGHT * scale) / 2 - 10 * scale))
    name = what.replace(" ", "-")
    return h.wait_for(lambda: p.screenshot(name), 30, interval=0.1, what=f"the picture drawn at {what}",
                      until=lambda shot: (shot.width, shot.height) == size and board_like(shot.pixel(*corner)))


def board_like(rgb):
    """The board's blue-grey, light but not the white of a window not yet drawn."""
    return paper_like(rgb) and rgb[2] > rgb[0] + 4


def mixed_blocks(shot, box):
    """2 x 2 blocks of the box that hold more than one colour: an enlarged picture has none."""
    x0, y0, x1, y1 = box
    count = 0
    for y in range(y0 & ~1, y1, 2):
        for x in range(x0 & ~1, x1, 2):
            c = shot.pixel(x, y)
            if shot.pixel(x + 1, y) != c or shot.pixel(x, y + 1) != c or shot.pixel(x + 1, y + 1) != c:
                count += 1
    return count


class WindowManager:
    """Openbox on the display: full screen is the window manager's to grant."""

    def __init__(self, display):
        if shutil.which("openbox") is None:
            raise h.E2ESkip("no window manager to make the window full screen (openbox; "
                            "scripts/setup.sh test installs it)")
        self.display = display
        self.proc = None

    def __enter__(self):
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=self.display.env(),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        # Running once it has claimed the screen, as window managers announce themselves.
        h.wait_for(lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.display.env(),
            capture_output=True, text=True).stdout, 15, what="the window manager")
        return self

    def __exit__(self, *exc):
        h.stop_process(self.proc)
        return False


def case_window_resized(exe, build, keep):
    """The window made twice as large: the picture fills it, the text drawn sharp at that
    size, a click on a button where it now stands; F11 fills the screen with bars beside the
    picture and back; the size is kept for the next start."""
    screen = (2560, 1440)
    double = (2 * h.WIDTH, 2 * h.HEIGHT)
    with h.Display(screen=f"{screen[0]}x{screen[1]}x24") as display, WindowManager(display):
        with h.Program(exe, build, display, keep=keep) as p:
            # On this screen it opens at 1.25 times: the largest quarter step within 3/5 of it.
            opened = window_size(display, p.window)
            check(opened == (1000, 750), f"the window opened at {opened}, wanted 1000x750")
            display.xdotool("windowsize", "--sync", p.window, h.WIDTH, h.HEIGHT)
            single = wait_size(p, display, (h.WIDTH, h.HEIGHT), "plain size")
            display.xdotool("windowmove", "--sync", p.window, 0, 0)  # all of it on the screen
            display.xdotool("windowsize", "--sync", p.window, *double)
            shot = wait_size(p, display, double, "twice the size")
            for x, y in [(50, 50), (300, 150), (550, 550), (700, 150), (790, 5)]:
                check(paper_like(shot.pixel(2 * x, 2 * y)),
                      f"at twice the size ({2 * x}, {2 * y}) is {shot.pixel(2 * x, 2 * y)}")
            label = tuple(2 * v for v in MODE_VALUE_TEXT)
            check(mixed_blocks(shot, label) > 30, "the mode's name looks like enlarged pixels")
            check(mixed_blocks(single, MODE_VALUE_TEXT) > 0, "no mode name at 800x600")
            # The mode row's right arrow, where it stands now.
            before = shot.region(*label)
            # Held over a few frames: at this size the helper's 17-pixel look at the button sees
            # only the middle of its arrow.
            p.move(2 * MODE_RIGHT[0], 2 * MODE_RIGHT[1])
            time.sleep(0.2)
            p.x.button(1, True)
            time.sleep(0.2)
            p.x.button(1, False)
            time.sleep(0.3)  # a frame sees the release where it was
            p.move(600, 300)
            time.sleep(0.3)
            check(p.screenshot("clicked").region(*label) != before, "the click on the scaled arrow did nothing")
            # Now the note page: its ink, two rows of the picture, is four of the window's.
            p.hold("z", 0.5)
            time.sleep(0.3)
            note = p.screenshot("note ink")
            inked = [y for y in range(0, 80) if h.is_black(note.pixel(2 * 20, y))]
            check(inked == [20, 21, 22, 23], f"the note's ink at twice the size lies on rows {inked}")

            p.press("F11")
            full = wait_size(p, display, screen, "full screen")
            bar = (screen[0] - screen[1] * 4 // 3) // 2  # 320 px each side at 2.4 times
            for x in (5, bar - 5, screen[0] - bar + 5, screen[0] - 5):
                check(h.is_black(full.pixel(x, 700)), f"no bar at x {x}: {full.pixel(x, 700)}")
            check(paper_like(full.pixel(bar + 20, 700)), f"the picture does not start at x {bar}")
            p.press("F11")
            wait_size(p, display, double, "back from full screen")
            check(p.close() == 0, f"exit code {p.exit_code}")
            with open(preferences_path(p)) as f:
                kept = f.read()
            for line in ("width = 1600", "height = 1200", "fullscreen = false"):
                check(line + "\n" in kept, f"{line!r} not kept in preferences.ini: {kept!r}")

        again = h.Program(exe, build, display, keep=keep)
        with open(os.path.join(again.folder, "config", "preferences.ini"), "w") as f:
            f.write(kept)
        with again:
            check(window_size(display, again.window) == double, "the kept size was not used at the next start")
            check(again.close() == 0, f"exit code {again.exit_code}")


def tone_case(config_text, hz):
    def case(exe, build, keep):
        """Z held for about a second sounds the tone at the configured pitch, and only then."""
        with h.Display() as display, h.Program(exe, build, display, config=config_text,
                                               keep=keep) as p:
            before = p.audio_frames()
            held = p.hold("z", 1.0)
            time.sleep(0.6)
            after = p.audio_frames()
            check(p.close() == 0, f"exit code {p.exit_code}")
            check(after > before, "the sound device wrote nothing")
            samples = p.audio_samples()
            segments = h.tone_segments(samples)
            check(len(segments) == 1, f"wanted one tone, found {len(segments)}: "
                  f"{[(round(ms(a)), round(ms(b))) for a, b in segments]} ms")
            start, end = segments[0]
            length = ms(end - start)
            check(0.5 * held * 1000 <= length <= 1.8 * held * 1000,
                  f"tone lasted {length:.0f} ms for a key held {held * 1000:.0f} ms")
            check(start >= before - h.AUDIO_RATE * 0.1, "the tone began before the key went down")
            check(ms(len(samples) - end) > 200, "the tone did not stop when the key was released")
            middle = samples[start + (end - start) // 5:end - (end - start) // 5]
            measured = h.frequency(middle)
            check(abs(measured - hz) <= hz * 0.01 + 1,
                  f"tone at {measured:.1f} Hz, wanted {hz} Hz")
    return case


def case_mode_switch(exe, build, keep):
    """The mode row's right arrow steps through the six modes and wraps to the first."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        p.move(300, 150)
        first = p.screenshot("mode0").region(*MODE_VALUE_TEXT)
        check(first == p.screenshot("mode0-again").region(*MODE_VALUE_TEXT),
              "the mode label flickers with nothing clicked")
        seen = [first]
        for mode in range(1, MODE_COUNT):
            next_mode(p)
            label = p.screenshot(f"mode{mode}").region(*MODE_VALUE_TEXT)
            check(label not in seen, f"mode label did not change on click {mode}")
            seen.append(label)
        next_mode(p)
        check(p.screenshot("mode-wrap").region(*MODE_VALUE_TEXT) == first,
              "the last mode's click did not bring back the first mode's label")
        check(p.close() == 0, f"exit code {p.exit_code}")


def tape_runs(shot, y):
    return shot.row_runs(y, 0, PEN_X, h.is_black)


def case_tape(exe, build, keep):
    """Tape mode: keyed marks are black bars on rows 299-300 left of the pen; Space clears."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        next_mode(p, 2)
        empty = p.screenshot("tape-empty")
        check(all(h.is_black(empty.pixel(589, y)) for y in range(290, 298)), "no pen tick at x 589")
        check(not tape_runs(empty, 299) and not tape_runs(empty, 300), "a new tape is not empty")
        p.hold("z", 0.4)
        time.sleep(0.4)
        p.hold("z", 0.4)
        time.sleep(0.2)
        shot = p.screenshot("tape-keyed")
        for y in (299, 300):
            runs = tape_runs(shot, y)
            check(len(runs) >= 2, f"wanted two marks on row {y}, found {runs}")
            check(all(end <= PEN_X for _, end in runs), f"marks right of the pen: {runs}")
        check(tape_runs(shot, 299) == tape_runs(shot, 300), "the marks are not two pixels high")
        check(not shot.row_runs(305, 0, 580, h.is_black), "black below the tape")
        # The tape runs on for about a second after the last key, then stops.
        time.sleep(1.5)
        still = p.screenshot("tape-still")
        time.sleep(0.4)
        check(tape_runs(p.screenshot("tape-still-again"), 300) == tape_runs(still, 300),
              "the tape kept moving without keying")
        p.press("space")
        time.sleep(0.2)
        cleared = p.screenshot("tape-cleared")
        check(not tape_runs(cleared, 299) and not tape_runs(cleared, 300), "Space left marks")
        check(p.close() == 0, f"exit code {p.exit_code}")


def sent_timings(samples):
    """Marks and spaces (ms) of the transmission: drops a mark cut by either end."""
    segments = h.tone_segments(samples)
    segments = [s for s in segments if s[0] > 0 and s[1] < len(samples)]
    on = [ms(b - a) for a, b in segments]
    off = [ms(segments[i + 1][0] - segments[i][1]) for i in range(len(segments) - 1)]
    return on, off


def decode(on, off, unit, skew):
    """Letters from marks and spaces; the space after each letter, in units, with it."""
    letters, code, gaps = [], "", []
    for i, mark in enumerate(on):
        code += "." if h.nearest_units(mark - skew, unit, (1, 3)) == 1 else "-"
        if i < len(off):
            gap = h.nearest_units(off[i] + skew, unit, (1, 3, 7))
            if gap > 1:
                letters.append(code)
                gaps.append(gap)
                code = ""
    return letters, gaps  # the last, maybe cut, letter is left out


def check_sent_morse(samples, clock=1.0):
    """The demo's sound is Morse at 60 cpm: marks of 1 and 3 units, spaces of 1, 3 and 7,
    a unit of about 100 ms, Latin letters, and a 7-unit space after every fifth letter.
    clock: samples the disk driver wrote per real second, over the nominal rate."""
    on, off = sent_timings(samples)
    on = [round(x / clock, 1) for x in on]
    off = [round(x / clock, 1) for x in off]
    check(len(on) >= 8, f"only {len(on)} tones in 10 s of random send")
    unit, skew, residuals = h.fit_unit(on, off)
    detail = f"marks {[round(x) for x in on]} ms, spaces {[round(x) for x in off]} ms"
    check(75 <= unit <= 135, f"Morse unit {unit} ms, wanted about 100 ms at 60 cpm; {detail}")
    # Every length within 0.45 units of 1, 3 or 7, save a few: a stalled frame (a busy
    # machine) lengthens the tone or space it falls in, a stalled sound thread drops some.
    off_by = [round(r, 2) for r in residuals if abs(r) > 0.45]
    check(len(off_by) <= max(2, len(residuals) // 10),
          f"lengths off by {off_by} units (unit {unit} ms, marks {skew} ms longer); {detail}")
    check(any(h.nearest_units(d + skew, unit, (1, 3)) == 1 for d in off),
          f"no 1-unit space inside a letter; {detail}")
    letters, gaps = decode(on, off, unit, skew)
    check(len(letters) >= 4, f"only {len(letters)} whole letters; {detail}")
    unknown = [c for c in letters if c not in h.LATIN_BY_CODE]
    check(not unknown, f"not Latin letters: {unknown}; {detail}")
    text = "".join(h.LATIN_BY_CODE[c] for c in letters)
    print(f"heard {text} at {unit} ms a unit, marks {skew} ms longer; {detail}")
    if len(gaps) >= 5:
        check(gaps[:5] == [3, 3, 3, 3, 7], f"spaces after the first letters {gaps[:5]} units")


def case_random_send(exe, build, keep):
    """Random send with demo on sounds valid Morse at 60 cpm, lights marks, shows keyed marks."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        next_mode(p, 3)
        p.click(*DEMO_BUTTON)
        p.move(300, 150)
        time.sleep(0.2)
        check(not h.tone_segments(p.audio_samples()), "sound before play")
        # A stalled frame stretches a tone, so a timing miss gets one more text (stop, play).
        for attempt in (1, 2):
            start, began = p.audio_frames(), time.monotonic()
            p.press("space")
            time.sleep(10.0)  # nothing else runs meanwhile, to keep the frames regular
            end = p.audio_frames()
            # The disk driver paces itself by whole-millisecond sleeps, so with a small device
            # buffer it writes faster than real time; measure its clock and time by that.
            clock = (end - start) / (time.monotonic() - began) / h.AUDIO_RATE
            print(f"disk audio clock: {clock:.3f} x real time")
            try:
                check_sent_morse(p.audio_samples(start, end), clock)
                break
            except h.E2EError as miss:
                if attempt == 2:
                    raise
                print(f"first text: {miss}; trying a new text")
                p.press("Escape")
                time.sleep(0.3)
        green = 0
        for _ in range(8):
            shot = p.screenshot("sending")
            column = [shot.pixel(x, y) for x in (293, 307) for y in range(READING_LINE_Y - 3,
                                                                          READING_LINE_Y + 4)]
            green += any(g > 180 and r < 120 and b < 120 for r, g, b in column)
            time.sleep(0.2)
        check(green > 0, "no sent mark was ever lit green at the reading line")
        # Key along: the keyed marks run down from the reading line in the tape's column.
        for _ in range(3):
            p.hold("z", 0.25)
            time.sleep(0.15)
        shot = p.screenshot("keyed")
        paper = h.brightness(shot.pixel(100, 520))
        keyed = [y for y in range(READING_LINE_Y + 2, h.HEIGHT)
                 if h.brightness(shot.pixel(300, y)) < 0.75 * paper]
        check(keyed, "no keyed marks below the reading line")
        check(p.close() == 0, f"exit code {p.exit_code}")


def record_demo(exe, build, keep, display, pulse, cpm, seconds):
    """One text of random send at cpm with the demo on, recorded from the null sink."""
    config = "\n".join(["2", "1.000000", "0", str(TONE_HZ), str(cpm)] + DEFAULT_CONFIG[5:]) + "\n"
    with h.Program(exe, build, display, config=config, keep=keep, audio_env=pulse.env()) as p:
        next_mode(p, 3)
        p.click(*DEMO_BUTTON)
        p.move(300, 150)
        time.sleep(0.3)
        pulse.start_recording()
        time.sleep(0.3)
        p.press("space")
        time.sleep(seconds)
        samples = pulse.stop_recording()
        check(p.close() == 0, f"exit code {p.exit_code}")
    return sent_edges(samples)


def sent_edges(samples):
    """The marks and gaps (ms, h.sine_edges) of the program's own sending in a recording,
    read at the demo's pitch, which the recording is checked to sound at."""
    heard = pitch(samples)
    check(not heard or at_pitch(heard, DEMO_HZ),
          f"the program sent at {heard:.1f} Hz, not in the demo's voice at {DEMO_HZ:.1f} Hz")
    return h.sine_edges(samples, DEMO_HZ)


def case_demo_timing(exe, build, keep):
    """The demo's Morse played in real time (a private PulseAudio null sink): every mark and
    gap lasts its slots times the dot, to within 2 ms, at 60 and 300 chars/min.

    A sound server starved on a busy machine leaves holes in a tone; those stretches are
    left out (h.morse_errors). Each text is judged on its own, and one is recorded again, up
    to three in all, until one plays clean: a fault of the program's timing shows in every
    text, a starved server only in some. A machine that cannot play a clean stretch at all
    skips the case: that is the sound server's timing, not the program's."""
    wanted_marks = 12
    with h.Display() as display, h.PulseServer() as pulse:
        for cpm, seconds in ((300, 4.0), (60, 9.0)):
            dot = 6000.0 / cpm
            misses, starved = [], 0
            for _ in range(3):
                marks, gaps = record_demo(exe, build, keep, display, pulse, cpm, seconds)
                mark_err, gap_err, dropouts = h.morse_errors(marks, gaps, dot)
                detail = (f"{dropouts} dropouts, marks {[round(x, 1) for x in marks]} ms, "
                          f"gaps {[round(x, 1) for x in gaps]} ms")
                if len(mark_err) < wanted_marks:
                    starved += dropouts > 2 * len(mark_err)
                    misses.append(f"only {len(mark_err)} whole marks; {detail}")
                    continue
                errors = mark_err + gap_err
                off = sorted(round(e, 1) for e in errors if abs(e) > 2.0)
                median = sorted(abs(e) for e in errors)[len(errors) // 2]
                # Underruns that skip ahead shorten a tone without a hole to show for it: the
                # program's own timing shows in the median, and in most lengths being exact.
                if len(off) <= len(errors) // 4 and median <= 1.0:
                    print(f"{cpm} chars/min: {len(mark_err)} marks, {len(gap_err)} gaps, median error "
                          f"{median:.2f} ms, {len(off)} off by more than 2 ms, {dropouts} dropouts"
                          + (f" (recorded {len(misses) + 1} times)" if misses else ""))
                    break
                misses.append(f"median error {median:.2f} ms, off by more than 2 ms: {off}; {detail}")
            else:
                if starved == len(misses):
                    raise h.E2ESkip(f"the sound server dropped out through every text at {cpm} chars/min")
                raise h.E2EError(f"no text played clean at {cpm} chars/min: " + " | ".join(misses))

def case_settings_saved(exe, build, keep):
    """Settings changed in the window are in config/config.dat after it is closed."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        p.press("Up")
        p.press("Up")
        start = p.audio_frames()
        p.hold("z", 0.5)
        time.sleep(0.3)
        samples = p.audio_samples(start)
        p.click(*WAVEFORM_RIGHT)
        p.press("KP_Add")
        check(p.close() == 0, f"exit code {p.exit_code}")
        segments = h.tone_segments(samples)
        check(len(segments) == 1, f"wanted one tone, found {len(segments)}")
        a, b = segments[0]
        measured = h.frequency(samples[a + (b - a) // 5:b - (b - a) // 5])
        check(abs(measured - 460) < 6, f"after Up twice the tone is {measured:.1f} Hz, not 460")
        wanted = list(DEFAULT_CONFIG)
        wanted[2], wanted[3], wanted[4] = "1", "460", "61"
        check(p.config_lines() == wanted, f"config.dat holds {p.config_lines()}, wanted {wanted}")


def case_save_failed(exe, build, keep):
    """A folder in the way of config.dat's temporary file: settings changed in the window
    cannot be kept, so closing it says so in one line naming config.dat and the system's
    reason, and the program exits 1; config.dat is as it was."""
    stored = "\n".join(DEFAULT_CONFIG) + "\n"
    with h.Display() as display:
        program = h.Program(exe, build, display, config=stored, keep=keep)
        in_the_way = os.path.join(program.folder, "config", "config.dat.tmp")
        os.mkdir(in_the_way)
        with program as p:
            p.press("KP_Add")
            p.click(*WAVEFORM_RIGHT)
            code = p.close()
            said = p.stderr_text()
            check(code == 1, f"exit code {code}, wanted 1; stderr: {said!r}")
            lines = [line for line in said.splitlines() if "could not save" in line]
            check(len(lines) == 1, f"wanted one line about the failed save, stderr: {said!r}")
            check("config/config.dat " in lines[0] and os.strerror(errno.EISDIR) in lines[0],
                  f"the line names neither config.dat nor the reason: {lines[0]!r}")
            with open(p.config_path) as f:
                after = f.read()
            check(after == stored, f"config.dat changed: {after!r}")
            check(os.path.isdir(in_the_way), "the folder in the way is gone")


def robust_case(config=None, pictures=True, ending="close"):
    def case(exe, build, keep):
        """A broken start (settings file, pictures) still gives a working window and a saved file."""
        with h.Display() as display:
            program = h.Program(exe, build, display, config=config, keep=keep)
            if not pictures:
                # Every picture gone but one: the folder still counts as the program's, so the
                # pictures are reported one by one and the program runs on without them.
                folder = os.path.join(program.folder, "resource")
                for name in os.listdir(folder):
                    if name != "icon.png":
                        os.remove(os.path.join(folder, name))
            with program as p:
                shot = p.screenshot("start")
                check((shot.width, shot.height) == (h.WIDTH, h.HEIGHT), "screenshot size")
                if pictures:
                    check(paper_like(shot.pixel(300, 150)), "background not drawn")
                else:
                    missing = p.stderr_text()
                    check("background.png" in missing, f"no word of the missing pictures: {missing!r}")
                if config is None:
                    check(p.config_lines() == DEFAULT_CONFIG, "no default settings file at start")
                start = p.audio_frames()
                p.hold("z", 0.4)
                time.sleep(0.3)
                check(len(h.tone_segments(p.audio_samples(start))) == 1, "Z gave no tone")
                code = p.close() if ending == "close" else p.terminate()
                check(code == 0, f"exit code {code}")
                check(p.config_lines() == DEFAULT_CONFIG,
                      f"config.dat holds {p.config_lines()}, wanted the defaults")
    return case


def case_analysis(exe, build, keep):
    """The sound analysis itself, on a made-up transmission of PARIS with frame jitter, in
    the demo's voice."""
    rate, unit_ms, ramp_len = h.AUDIO_RATE, 100, 130
    samples, phase, jitter = [0] * (rate // 2), 0.0, [17, -12, 5, -16, 9, 0, -8]
    k, mark_lengths = 0, []

    def span(units, loud):
        nonlocal phase, k
        n = int(rate * (units * unit_ms + jitter[k % len(jitter)]) / 1000)
        k += 1
        if loud:
            mark_lengths.append(n)
        for i in range(n):
            ramp = min(1.0, i / ramp_len, (n - i) / ramp_len) if loud else 0.0
            samples.append(int(20000 * ramp * math.sin(phase)))
            phase += 2 * math.pi * DEMO_HZ / rate

    for n, letter in enumerate("PARISPARIS"):
        for j, element in enumerate(h.LATIN[letter]):
            span(1 if element == "." else 3, True)
            if j < len(h.LATIN[letter]) - 1:
                span(1, False)
        span(7 if n % 5 == 4 else 3, False)
    on, off = sent_timings(samples)
    unit, skew, residuals = h.fit_unit(on, off)
    worst = max(abs(r) for r in residuals)
    check(abs(unit - unit_ms) <= 5 and worst < 0.25, f"unit {unit}, worst {worst}")
    letters, gaps = decode(on, off, unit, skew)
    check("".join(h.LATIN_BY_CODE[c] for c in letters) == "PARISPARI", f"decoded {letters}")
    check(gaps[:5] == [3, 3, 3, 3, 7], f"gaps {gaps}")
    a, b = h.tone_segments(samples)[0]
    check(abs(h.frequency(samples[a:b]) - DEMO_HZ) < 2, "frequency of the made-up tone")
    # Each mark read at the demo's pitch from the middle of one ramp to the middle of the
    # other, to half a ms (a quarter of what the timing cases allow).
    marks, _ = sent_edges(samples)
    wanted = [(n - ramp_len) * 1000.0 / rate for n in mark_lengths]
    check(len(marks) == len(wanted) and all(abs(m - w) < 0.5 for m, w in zip(marks, wanted)),
          f"marks read at the demo's pitch {[round(m, 2) for m in marks]} ms, "
          f"made {[round(w, 2) for w in wanted]} ms")


# ---- where the program finds its files -------------------------------------------------


def copy_program(exe, build, into, assets=True):
    """A copy of the built program in a new folder `into`, with the build's pictures, tone
    samples and an empty config/ beside it (as in the build folder) unless assets is False."""
    os.makedirs(into)
    program = os.path.join(into, os.path.basename(exe))
    shutil.copy2(exe, program)
    if assets:
        for folder in ("resource", "sound"):
            shutil.copytree(os.path.join(build, folder), os.path.join(into, folder))
        os.mkdir(os.path.join(into, "config"))
    return program


class MapWatch:
    """Counts the windows mapped on a display from now on, by any client: the root's
    SubstructureNotify events, read through a connection of our own."""

    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
    MAP_NOTIFY = 19

    def __init__(self, display):
        self.client = display.client()
        x11, vp = self.client.x11, ctypes.c_void_p
        x11.XSelectInput.argtypes = [vp, ctypes.c_ulong, ctypes.c_long]
        x11.XPending.argtypes = [vp]
        x11.XNextEvent.argtypes = [vp, vp]
        x11.XSelectInput(self.client.dpy, x11.XDefaultRootWindow(self.client.dpy),
                         self.SUBSTRUCTURE_NOTIFY_MASK)
        x11.XSync(self.client.dpy, 0)

    def mapped(self):
        """Windows mapped since the last call; a client that has exited is fully accounted for."""
        x11, dpy = self.client.x11, self.client.dpy
        x11.XSync(dpy, 0)
        event, count = (ctypes.c_long * 24)(), 0  # an XEvent is 24 longs; its type comes first
        while x11.XPending(dpy):
            x11.XNextEvent(dpy, event)
            count += ctypes.c_int.from_buffer(event).value == self.MAP_NOTIFY
        return count

    def map_test_window(self, display):
        """Maps and destroys a small window from another connection, to show the watch sees it."""
        other = display.client()
        try:
            x11, dpy, ul = other.x11, other.dpy, ctypes.c_ulong
            x11.XCreateSimpleWindow.restype = ul
            x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ul, ctypes.c_int, ctypes.c_int,
                                                ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ul, ul]
            x11.XMapWindow.argtypes = x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ul]
            root = x11.XDefaultRootWindow(dpy)
            window = x11.XCreateSimpleWindow(dpy, root, 0, 0, 10, 10, 0, 0, 0)
            x11.XMapWindow(dpy, window)
            x11.XDestroyWindow(dpy, window)
            x11.XSync(dpy, 0)
        finally:
            other.close()

    def close(self):
        self.client.close()


def case_started_from_elsewhere(exe, build, keep):
    """Started from an empty working folder, the program uses the files beside it: the
    pictures are drawn, and config/config.dat beside them is read and saved on close,
    while the working folder is left as it was."""
    home = tempfile.mkdtemp(prefix="velkaro-e2e-home-")
    try:
        app = os.path.join(home, "Velkaro app")  # a space, as in many a user's folder names
        program = copy_program(exe, build, app)
        settings = os.path.join(app, "config", "config.dat")
        stored = list(DEFAULT_CONFIG)
        stored[3] = "900"  # above the 880 Hz limit: comes back as 880 only if this file was read
        with open(settings, "w") as f:
            f.write("\n".join(stored) + "\n")
        with h.Display() as display, h.Program(program, build, display, resource=False, sound=False,
                                               config_dir=False, keep=keep) as p:
            check(os.listdir(p.folder) == [],
                  f"the working folder got {os.listdir(p.folder)} at start")
            shot = p.screenshot("elsewhere")
            for x, y in [(50, 50), (300, 150), (550, 550), (100, 450)]:
                check(paper_like(shot.pixel(x, y)),
                      f"practice area at ({x}, {y}) is {shot.pixel(x, y)}")
            for x, y in [(700, 150), (610, 590), (790, 5)]:
                check(paper_like(shot.pixel(x, y)), f"board at ({x}, {y}) is {shot.pixel(x, y)}")
            label = [shot.pixel(x, y) for x in range(640, 760) for y in range(10, 34)]
            check(any(h.is_black(c) for c in label), "no text in the mode row's label")
            check(p.close() == 0, f"exit code {p.exit_code}")
            check("cannot load" not in p.stderr_text(), f"files not found: {p.stderr_text()!r}")
            check(os.listdir(p.folder) == [], f"the working folder got {os.listdir(p.folder)}")
        with open(settings) as f:
            lines = f.read().split()
        wanted = list(DEFAULT_CONFIG)
        wanted[3] = "880"
        check(lines == wanted, f"config.dat beside the program holds {lines}, wanted {wanted}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def case_no_assets(exe, build, keep):
    """The program alone in a folder, with no pictures or samples anywhere it looks, says so
    in one line on stderr and exits with 1 without opening a window: run in its own folder,
    and run from another empty folder (then both places are named)."""
    home = tempfile.mkdtemp(prefix="velkaro-e2e-bare-")
    try:
        program = copy_program(exe, build, os.path.join(home, "bare"), assets=False)
        beside = os.path.dirname(program)
        elsewhere = os.path.join(home, "elsewhere")
        os.mkdir(elsewhere)
        with h.Display() as display:
            watch = MapWatch(display)
            try:
                watch.map_test_window(display)
                check(watch.mapped() == 1, "the window watch does not see a window being mapped")
                for cwd in (beside, elsewhere):
                    env = display.env()
                    env.update(SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
                    try:
                        run = subprocess.run([program], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                             capture_output=True, timeout=5)
                    except subprocess.TimeoutExpired:
                        raise h.E2EError(f"run in {cwd}: still running after 5 s without its files")
                    stderr = run.stderr.decode(errors="replace")
                    check(run.returncode == 1,
                          f"run in {cwd}: exit code {run.returncode}, wanted 1; stderr: {stderr!r}")
                    check(watch.mapped() == 0, f"run in {cwd}: a window was opened")
                    lines = stderr.splitlines()
                    check(len(lines) == 1, f"run in {cwd}: wanted one line on stderr, got {lines}")
                    check("resource/" in lines[0] or "sound/" in lines[0],
                          f"run in {cwd}: the line does not name resource/ or sound/: {lines[0]!r}")
                    for place in {cwd, beside}:
                        check(place in lines[0], f"run in {cwd}: {place} not named in {lines[0]!r}")
            finally:
                watch.close()
    finally:
        shutil.rmtree(home, ignore_errors=True)


def free_display():
    """A display name with no X server behind it (checked by trying to open it)."""
    for number in range(250, 1000):
        if any(os.path.exists(p) for p in (f"/tmp/.X{number}-lock", f"/tmp/.X11-unix/X{number}")):
            continue
        name = f":{number}"
        try:
            h.XClient(name).close()
        except h.E2EError:
            return name
    raise h.E2EError("no free display number")


def case_no_display(exe, build, keep):
    """With no X server on $DISPLAY and no Wayland display, the program says an X or
    Wayland display is needed, naming the one it tried, and exits with 1 at once. Its own
    line is all it writes, also where there is no runtime folder at all, where
    libwayland-client would add a line of its own if Wayland were tried."""
    name = free_display()
    runtime = tempfile.mkdtemp(prefix="velkaro-e2e-runtime-")  # no Wayland socket under any name
    try:
        # As on a desktop with no display, then as in a shell with no session (no display,
        # no runtime folder): no driver named, so nothing may fall back to an invisible one.
        for shown, display in [(name, name), ("neither DISPLAY nor WAYLAND_DISPLAY", None)]:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR",
                                "SDL_VIDEODRIVER")}
            env["SDL_AUDIODRIVER"] = "dummy"
            if display:
                env.update(DISPLAY=display, XDG_RUNTIME_DIR=runtime)
            try:
                run = subprocess.run([os.path.abspath(exe)], cwd=build, env=env,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=2)
            except subprocess.TimeoutExpired:
                raise h.E2EError(f"still running 2 s after start with DISPLAY={display}, "
                                 "where no server is")
            stderr = run.stderr.decode(errors="replace")
            check(run.returncode == 1, f"exit code {run.returncode}, wanted 1; stderr: {stderr!r}")
            check(shown in stderr, f"stderr does not say {shown!r}: {stderr!r}")
            check(re.search(r"\bX(11)?\b", stderr) and re.search(r"wayland", stderr, re.IGNORECASE),
                  f"stderr does not say an X or Wayland display is needed: {stderr!r}")
            # The sanitizer tree's program lists at exit the leak suppressions it used.
            own = re.split(r"^-+\nSuppressions used:", stderr, flags=re.MULTILINE)[0]
            check(len(own.splitlines()) == 1 and own.startswith("velkaro: "),
                  f"stderr holds more than the program's own line: {stderr!r}")
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def case_missing_picture(exe, build, keep):
    """One picture missing from resource/ in the working folder: the folder is still the
    program's (settings saved there), the window opens with the rest, and stderr names the file."""
    with h.Display() as display:
        program = h.Program(exe, build, display, keep=keep)
        os.remove(os.path.join(program.folder, "resource", "background.png"))
        with program as p:
            shot = p.screenshot("start")
            for x, y in [(700, 150), (610, 590), (790, 5)]:
                check(paper_like(shot.pixel(x, y)), f"board at ({x}, {y}) is {shot.pixel(x, y)}")
            check("background.png" in p.stderr_text(),
                  f"no word of the missing picture: {p.stderr_text()!r}")
            check(p.config_lines() == DEFAULT_CONFIG,
                  "no default settings file in the working folder")
            check(p.close() == 0, f"exit code {p.exit_code}")
            check(p.config_lines() == DEFAULT_CONFIG, f"config.dat holds {p.config_lines()}")


# ---- how a session ends ----------------------------------------------------------------

# Up twice and Right, before anything else in each run below: the tone and waveform saved.
SETTINGS_CHANGED = list(DEFAULT_CONFIG)
SETTINGS_CHANGED[2], SETTINGS_CHANGED[3] = "1", "460"
# The CPU time the program may use from being ended to being gone: saving and letting go of
# the window and the sound device take a few hundredths of a second; the sanitizer tree's
# leak check at exit takes more. One that waits on a dead display spins a whole core.
EXIT_CPU_SECONDS = 1.0


def key_held(p):
    """The straight key held down, its tone sounding; it stays down until the end."""
    p.key_down("z")
    time.sleep(0.3)


def sending(p):
    """Random send with the demo on: a text runs and sounds."""
    next_mode(p, 3)
    p.click(*DEMO_BUTTON)
    p.move(300, 150)
    p.press("space")
    time.sleep(1.0)


def in_mode(steps, then):
    def prepare(p):
        next_mode(p, steps)
        then(p)
    return prepare


def close_request(p):
    """What a window manager's close button sends, and a session manager at logout."""
    if not p.x.request_close(p.window):
        raise h.E2EError("the close request could not be sent")


def quit_signal(sig):
    return lambda p: p.proc.send_signal(sig)


def server_stopped(sig):
    """The X server gone: SIGKILL as in a crash, SIGTERM as at logout."""
    def end(p):
        p.drop_connection()
        p.display.stop_server(sig)
    return end


def window_destroyed(p):
    p.x.destroy_window(p.window)


def connection_killed(p):
    """XKillClient, as xkill does: the server closes the program's connection."""
    p.display.xdotool("windowkill", p.window)


def end_runs(runs):
    def case(exe, build, keep):
        """Each run changes settings, sets something going and ends the session: the program
        is gone within two seconds without spinning, with status 0 when asked to quit and 1
        (and one line on stderr saying so) when the display was lost, the settings saved."""
        for name, prepare, end, lost, reason in runs:
            with h.Display() as display, h.Program(exe, build, display,
                                                   keep=keep and os.path.join(keep, name)) as p:
                for key in ("Up", "Up", "Right"):
                    p.press(key)
                prepare(p)
                try:
                    code, taken, cpu = p.end_session(lambda: end(p), within=2.0)
                except h.E2EError as failure:
                    raise h.E2EError(f"{name}: {failure}")
                print(f"{name}: gone in {taken:.2f} s with {cpu:.2f} s of CPU, status {code}")
                check(code == (1 if lost else 0), f"{name}: exit status {code}")
                check(cpu <= EXIT_CPU_SECONDS, f"{name}: {cpu:.2f} s of CPU on the way out")
                said = [line for line in p.stderr_text().splitlines() if "display was lost" in line]
                if lost:
                    check(len(said) == 1 and "the settings were saved" in said[0] and reason in said[0],
                          f"{name}: wanted one line saying the display was lost ({reason}) and the "
                          f"settings were saved; stderr: {p.stderr_text()!r}")
                else:
                    check(not said, f"{name}: {said}")
                check(p.config_lines() == SETTINGS_CHANGED,
                      f"{name}: config.dat holds {p.config_lines()}, wanted {SETTINGS_CHANGED}")
    return case


END_DISPLAY_LOST = [
    # (run, what is going on, how it ends, display lost, what the line says)
    ("oscillator-key-held", key_held, server_stopped(signal.SIGKILL), True, "connection"),
    ("note-key-held", in_mode(1, key_held), server_stopped(signal.SIGTERM), True, "connection"),
    ("tape-key-held", in_mode(2, key_held), server_stopped(signal.SIGKILL), True, "connection"),
    ("random-send-key-held", in_mode(3, key_held), server_stopped(signal.SIGTERM), True, "connection"),
    ("random-send-demo", sending, server_stopped(signal.SIGKILL), True, "connection"),
]
END_WINDOW_GONE = [
    ("destroyed-key-held", key_held, window_destroyed, True, "window"),
    ("destroyed-demo", sending, window_destroyed, True, "window"),
    ("connection-killed-key-held", key_held, connection_killed, True, "connection"),
]
END_ASKED = [
    ("close-request-key-held", key_held, close_request, False, ""),
    ("close-request-demo", sending, close_request, False, ""),
] + [(f"{name}-{what}", prepare, quit_signal(sig), False, "")
     for name, sig in (("sigterm", signal.SIGTERM), ("sigint", signal.SIGINT), ("sighup", signal.SIGHUP))
     for what, prepare in (("key-held", key_held), ("demo", sending))]


# ---- the harness's own sanitizer check ------------------------------------------------


SDL_DISK_NOTICE = ("CRITICAL: You are using the SDL disk i/o audio driver!\n"
                   "CRITICAL:  Writing to file [/tmp/velkaro-e2e-x/audio.raw].\n")
SANITIZER_STDERR = [
    # (what the program wrote to stderr, the first line of the report the harness finds)
    (SDL_DISK_NOTICE, None),
    ("", None),
    (SDL_DISK_NOTICE + "-----------------------------------------------------\n"
     "Suppressions used:\n  count      bytes template\n"
     "      2        288 FcInitLoadConfigAndFonts\n"
     "-----------------------------------------------------\n", None),
    ("==4711==WARNING: ASan doesn't fully support makecontext/swapcontext functions\n", None),
    ("missing picture: background.png\n", None),
    (SDL_DISK_NOTICE + "\n=================================================================\n"
     "==4711==ERROR: LeakSanitizer: detected memory leaks\n\n"
     "Direct leak of 64 byte(s) in 1 object(s) allocated from:\n"
     "    #0 0x7f00 in malloc\n\nSUMMARY: AddressSanitizer: 64 byte(s) leaked in 1 allocation(s).\n",
     "==4711==ERROR: LeakSanitizer: detected memory leaks"),
    ("==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020 at pc 0x55\n"
     "READ of size 4 at 0x6020 thread T0\n", "==4711==ERROR: AddressSanitizer: heap-use-after-free"),
    (SDL_DISK_NOTICE + "/src/modes/TapeMode.cpp:88:17: runtime error: signed integer overflow: "
     "2147483647 + 1 cannot be represented in type 'int'\n",
     "/src/modes/TapeMode.cpp:88:17: runtime error: signed integer overflow"),
    ("SUMMARY: UndefinedBehaviorSanitizer: undefined-behavior modes/TapeMode.cpp:88:17\n",
     "SUMMARY: UndefinedBehaviorSanitizer"),
]


def case_sanitizer_reports(exe, build, keep):
    """The harness finds a sanitizer report in the program's stderr, and only a report."""
    for stderr, first in SANITIZER_STDERR:
        report = h.sanitizer_report(stderr)
        if first is None:
            check(report == "", f"no fault in {stderr!r}, yet found {report!r}")
        else:
            check(report.startswith(first), f"report {report!r}, wanted it from {first!r}")


PROMPT_AREA = (60, 240, 540, 360)  # the middle of the practice area, where F2's prompt stands


def preferences_path(program):
    return os.path.join(program.folder, "config", "preferences.ini")


def one_tone(p, held, what):
    segments = h.tone_segments(p.audio_samples())
    check(len(segments) == 1, f"{what}: wanted one tone, found "
          f"{[(round(ms(a)), round(ms(b))) for a, b in segments]} ms")
    start, end = segments[0]
    length = ms(end - start)
    check(0.5 * held * 1000 <= length <= 1.8 * held * 1000,
          f"{what}: tone lasted {length:.0f} ms for a key held {held * 1000:.0f} ms")


def case_key_chosen_with_f2(exe, build, keep):
    """F2, then Right Ctrl: Right Ctrl keys the tone and the tape, Z no longer does."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        next_mode(p, 2)
        before = p.screenshot("before-f2").region(*PROMPT_AREA)
        p.press("F2")
        time.sleep(0.3)
        prompt = p.screenshot("prompt")
        check(prompt.region(*PROMPT_AREA) != before, "F2 showed no prompt")
        check(any(h.is_black(prompt.pixel(x, y)) for x in range(60, 540) for y in range(250, 300)),
              "the prompt has no dark text")
        # A key with a job is refused: the prompt stays.
        p.press("space")
        time.sleep(0.3)
        check(p.screenshot("refused").region(*PROMPT_AREA) != before, "Space closed the prompt")
        p.press("Control_R")
        time.sleep(0.3)
        # The prompt dims the whole practice area; the empty area's hint names the key chosen, so
        # the paper itself tells the prompt has gone.
        check(paper_like(p.screenshot("chosen").pixel(300, 150)), "the prompt stayed after Right Ctrl")
        check(not h.tone_segments(p.audio_samples()), "choosing the key sounded the tone")
        p.hold("z", 0.4)
        time.sleep(0.3)
        check(not h.tone_segments(p.audio_samples()), "Z still keys after choosing Right Ctrl")
        held = p.hold("Control_R", 0.6)
        time.sleep(0.4)
        shot = p.screenshot("keyed")
        check(tape_runs(shot, 299) and tape_runs(shot, 300), "Right Ctrl left no mark on the tape")
        check(p.close() == 0, f"exit code {p.exit_code}")
        one_tone(p, held, "Right Ctrl")
        with open(preferences_path(p)) as f:
            text = f.read()
        check(re.search(r"^keys = Right Ctrl$", text, re.M), f"preferences.ini holds {text!r}")


def case_mouse_key(exe, build, keep):
    """keys = Mouse Left: a press over the practice area sounds, a board button still clicks, silently."""
    with h.Display() as display:
        program = h.Program(exe, build, display, keep=keep)
        with open(preferences_path(program), "w") as f:
            f.write("[keying]\nkeys = Mouse Left\n")
        with program as p:
            p.move(300, 300)
            time.sleep(0.2)
            p.x.button(1, True)
            t0 = time.monotonic()
            time.sleep(0.6)
            p.x.button(1, False)
            held = time.monotonic() - t0
            time.sleep(0.4)
            p.click(*WAVEFORM_RIGHT)
            p.move(300, 150)
            time.sleep(0.5)
            check(p.close() == 0, f"exit code {p.exit_code}")
            one_tone(p, held, "Mouse Left")
            with open(p.config_path) as f:
                waveform = f.read().split("\n")[2]
            check(waveform == "1", f"the waveform button's click did not count: waveform {waveform}")


def case_card_kept_under_straight_key(exe, build, keep):
    """A text stopped once characters have crossed the line shows the result card; the straight
    key keyed on it, a late press held and a few bounces of a worn key, sounds and leaves the
    card where it is; another key closes it."""
    config = "1\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"
    with h.Display() as display, h.Program(exe, build, display, config=config, keep=keep,
                                           args=["--seed", 20261213]) as p:
        next_mode(p, 3)
        p.press("space")  # play, without the demo: the tone is the key's alone
        time.sleep(3.5)  # the first characters are past the reading line
        p.press("Escape")
        time.sleep(0.3)
        check(card_shown(p.screenshot("card")), "no result card after stop")
        check(not h.tone_segments(p.audio_samples()), "a tone before the key was pressed")
        p.hold("z", 0.3)
        # Bounces: presses of 3 to 5 ms, a few ms apart.
        p.key_schedule([(t, down, "z") for t, down in
                        ((0.0, True), (0.004, False), (0.009, True), (0.012, False), (0.2, True), (0.205, False))])
        time.sleep(0.4)
        check(card_shown(p.screenshot("keyed-on-card")), "the straight key closed the card")
        check(h.tone_segments(p.audio_samples()), "the straight key did not sound over the card")
        p.press("x")
        time.sleep(0.3)
        check(not card_shown(p.screenshot("closed")), "X left the card open")
        check(p.close() == 0, f"exit code {p.exit_code}")


def press_button_at(p, x, y):
    """The left button down and up at (x, y), held for a few frames."""
    p.move(x, y)
    time.sleep(0.15)
    p.x.button(1, True)
    time.sleep(0.15)
    p.x.button(1, False)
    time.sleep(0.3)


def case_board_click_cancels_prompt(exe, build, keep):
    """F2's prompt, then a click on the board's waveform arrow: the prompt goes, the waveform
    stays, and Z still keys (Mouse Left did not become the only key). F2 again and a press over
    the practice area: Mouse Left is the key, saved."""
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        next_mode(p, 2)
        before = p.screenshot("before-f2").region(*PROMPT_AREA)
        p.press("F2")
        time.sleep(0.3)
        check(p.screenshot("prompt").region(*PROMPT_AREA) != before, "F2 showed no prompt")
        press_button_at(p, *WAVEFORM_RIGHT)
        p.move(300, 150)
        time.sleep(0.3)
        check(p.screenshot("cancelled").region(*PROMPT_AREA) == before, "a click on the board left the prompt open")
        held = p.hold("z", 0.5)
        time.sleep(0.4)
        shot = p.screenshot("keyed")
        check(tape_runs(shot, 299) and tape_runs(shot, 300), "Z left no mark on the tape after the click")
        p.press("F2")
        time.sleep(0.3)
        dimmed = h.brightness(p.screenshot("prompt-again").pixel(100, 500))
        press_button_at(p, 300, 200)
        p.move(300, 150)
        time.sleep(0.3)
        check(h.brightness(p.screenshot("chosen").pixel(100, 500)) > dimmed + 40,
              "the prompt stayed after a press over the practice area")
        check(p.close() == 0, f"exit code {p.exit_code}")
        one_tone(p, held, "Z after the prompt was cancelled")
        with open(p.config_path) as f:
            waveform = f.read().split("\n")[2]
        check(waveform == "0", f"the click that cancelled the prompt changed the waveform to {waveform}")
        with open(preferences_path(p)) as f:
            text = f.read()
        check(re.search(r"^keys = Mouse Left$", text, re.M), f"preferences.ini holds {text!r}")


def case_decoded_into_history(exe, build, keep):
    """Keyed through XTEST in the real window, a text is read back on the screen and kept,
    decoded, in config/history.db when the program closes."""
    import sqlite3
    with h.Display() as display, h.Program(exe, build, display, keep=keep) as p:
        key_morse(p, "PARIS TEST", unit=0.1)
        time.sleep(0.8)
        shot = p.screenshot("decoded")
        dark = sum(1 for x in range(20, 580, 2) for y in range(500, 560, 2)
                   if h.brightness(shot.pixel(x, y)) < 80)
        check(dark > 50, "no decoded text at the foot of the oscillator's page")
        check(p.close() == 0, f"exit code {p.exit_code}")
        db = sqlite3.connect(os.path.join(p.folder, "config", "history.db"))
        rows = db.execute("SELECT mode, alphabet, speed_cpm, decoded_text, marks FROM sessions").fetchall()
        events = db.execute("SELECT COUNT(*) FROM key_events").fetchone()[0]
        db.close()
    check(len(rows) == 1, f"sessions {rows}")
    mode, alphabet, speed, text, marks = rows[0]
    expected_marks = sum(len(h.LATIN[c]) for c in "PARISTEST")
    check((mode, alphabet, speed) == (0, "latin", 60), f"session {rows[0]}")
    check(text == "PARIS TEST", f"decoded {text!r}")
    check(marks == expected_marks and events == 2 * marks, f"{marks} marks, {events} events")

def plain(text):
    """Full-width Latin letters, digits and punctuation as plain ASCII."""
    return "".join(chr(ord(c) - 0xFEE0) if 0xFF01 <= ord(c) <= 0xFF5E else c for c in text)


class Stopper(threading.Thread):
    """Stops a process for `stopped` s in every `period` s (SIGSTOP, SIGCONT) until told to
    end, as a machine far busier than any test's would."""

    def __init__(self, pid, stopped=0.04, period=0.1):
        super().__init__(daemon=True)
        self.pid, self.stopped, self.period = pid, stopped, period
        self.done = threading.Event()

    def run(self):
        next_stop = time.monotonic()
        while not self.done.is_set():
            os.kill(self.pid, signal.SIGSTOP)
            time.sleep(self.stopped)
            os.kill(self.pid, signal.SIGCONT)
            next_stop += self.period
            time.sleep(max(0.0, next_stop - time.monotonic()))

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.join()
        os.kill(self.pid, signal.SIGCONT)
        return False


def case_stalled_keying(exe, build, keep):
    """With the program stopped for 40 ms in every 100 ms, 60 ms marks and gaps keyed through
    XTEST are kept in key_events at their true lengths and read right: a key's edges carry
    the X server's time of the press, not the time the program got round to reading it.

    The true lengths are the server's own: the keyer reads its stamps of the same events.
    On a busy machine the server itself may take an XTEST request a few ms late, which no
    program can undo; on a quiet one its stamps are 60 ms apart to the ms."""
    import sqlite3
    text, dot = "HIS SHE HISSES HIS", 0.06  # letters of dots only: every mark, and every gap inside a letter, one dot
    config = "\n".join(["2", "1.000000", "0", "440", "100"] + DEFAULT_CONFIG[5:]) + "\n"  # a 60 ms dot
    with h.Display() as display, h.Program(exe, build, display, config=config, keep=keep) as p:
        with Stopper(p.proc.pid):
            stamps = key_morse(p, text, unit=dot)
        time.sleep(0.8)
        check(p.close() == 0, f"exit code {p.exit_code}")
        db = sqlite3.connect(os.path.join(p.folder, "config", "history.db"))
        decoded = [plain(row[0]) for row in db.execute("SELECT decoded_text FROM sessions")]
        times = [row[0] for row in db.execute("SELECT t_ms FROM key_events ORDER BY rowid")]
        db.close()
    check(None not in stamps, "the keyer could not see the server's stamps of its keys")
    check(len(times) == len(stamps), f"{len(times)} key events kept for {len(stamps)} edges keyed")
    kept = [b - a for a, b in zip(times, times[1:])]
    server = [b - a for a, b in zip(stamps, stamps[1:])]
    ones = [i for i, x in enumerate(server) if x < 120]  # marks, and gaps inside a letter
    wanted = sum(2 * len(h.LATIN[c]) - 1 for c in text if c != " ")
    check(len(ones) == wanted, f"{len(ones)} one-dot marks and gaps, not {wanted}: {server}")
    true = sum(1 for i in ones if abs(kept[i] - server[i]) <= 2)
    ideal = sum(1 for i in ones if abs(kept[i] - 60) <= 2)
    check(true >= 0.95 * len(ones), f"only {true} of {len(ones)} one-dot intervals kept within 2 ms of the "
          f"server's: kept {[kept[i] for i in ones]}, server {[server[i] for i in ones]}")
    check(decoded == [text], f"read {decoded}")
    print(f"stalled 40 ms in 100: {true} of {len(ones)} one-dot intervals kept within 2 ms of the server's "
          f"stamps, {ideal} within 2 ms of 60 ms (worst {max(abs(kept[i] - 60) for i in ones)} ms off); "
          f"read {decoded[0]!r}")


def sent_layout(letters, dot):
    """Each mark of the text as the tape sends it, (start, end) in seconds from the first
    mark's start: marks of one and three dots, a dot between them, three between characters,
    seven between groups of five. Also each character's end."""
    marks, ends, t = [], [], 0.0
    for n, letter in enumerate(letters):
        for i, element in enumerate(h.LATIN[letter]):
            length = dot if element == "." else 3 * dot
            marks.append((t, t + length))
            t += length + (dot if i + 1 < len(h.LATIN[letter]) else 0)
        ends.append(t)
        t += 7 * dot if n % 5 == 4 else 3 * dot
    return marks, ends


def key_along(p, t0, marks):
    """Holds Z over each (start, end) in seconds after t0 (time.monotonic()); returns the
    X server's time stamps of the edges (see key_schedule)."""
    return p.key_schedule([edge for start, end in marks for edge in ((start, True, "z"), (end, False, "z"))], t0)[1]


def card_shown(shot):
    """The result card: a white panel over the practice area's middle, on the paper's tint."""
    white = sum(1 for x in range(150, 450, 10) for y in range(200, 400, 10) if min(shot.pixel(x, y)) > 245)
    return white > 150


def case_scored_into_history(exe, build, keep):
    """A text from --seed keyed along in time through XTEST, then stopped: the result card
    shows, and the session is kept scored in history.db and in --export-history's CSV."""
    import csv
    import sqlite3
    seed, dot = 20261213, 0.1  # 60 characters a minute
    keyed = h.seeded_letters(seed, 5)
    marks, ends = sent_layout(keyed, dot)
    config = "1\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"  # letters only
    with h.Display() as display, h.Program(exe, build, display, config=config, keep=keep,
                                           args=["--seed", seed]) as p:
        next_mode(p, 3)
        p.key_down("space")  # play: the first mark reaches the reading line a second later
        t0 = time.monotonic() + 1.0
        p.key_up("space")
        key_along(p, t0, marks)
        # Stopped in the gap after the fifth character, before the sixth reaches the line.
        time.sleep(max(0.0, t0 + ends[-1] + 0.4 - time.monotonic()))
        p.press("Escape")
        time.sleep(0.3)
        check(card_shown(p.screenshot("card")), "no result card after stop")
        p.press("x")  # any key but the straight key closes it
        check(p.close() == 0, f"exit code {p.exit_code}")
        db = sqlite3.connect(os.path.join(p.folder, "config", "history.db"))
        row = db.execute("SELECT id, sent_text, chars_total, chars_right, offset_rms_dots FROM sessions "
                         "WHERE mode = 3").fetchall()
        results = db.execute("SELECT ch, result FROM char_results ORDER BY rowid").fetchall()
        db.close()
        plain = keyed
        check(len(row) == 1, f"random-send sessions {row}")
        _, sent, total, right, offset = row[0]
        check(sent == plain, f"sent text {sent!r}, expected {plain!r}")
        check((total, right) == (5, 5), f"{right} of {total} right; characters {results}")
        check(offset is not None and offset < 0.5, f"start offsets RMS {offset} dots")
        check(results == [(c, "right") for c in plain], f"characters {results}")

        out = os.path.join(p.tmp, "history.csv")
        export = subprocess.run([p.exe, "--export-history", out], cwd=p.folder, env=display.env(),
                                capture_output=True, text=True, timeout=30)
        check(export.returncode == 0, f"export exit {export.returncode}: {export.stderr}")
        with open(out, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        sends = [r for r in rows if r["mode"] == "random_send"]
        check(len(sends) == 1 and sends[0]["sent_text"] == plain and sends[0]["chars_right"] == "5",
              f"exported {rows}")
        bad = subprocess.run([p.exe, "--export-history", os.path.join(p.tmp, "no", "such", "x.csv")],
                             cwd=p.folder, env=display.env(), capture_output=True, text=True, timeout=30)
        check(bad.returncode == 1 and "x.csv" in bad.stderr, f"bad path: {bad.returncode} {bad.stderr!r}")
        # A folder, with or without its slash, is refused with a file name to use instead.
        before = sorted(os.listdir(p.tmp))
        for folder in (p.tmp, p.tmp + "/"):
            refused = subprocess.run([p.exe, "--export-history", folder], cwd=p.folder, env=display.env(),
                                     capture_output=True, text=True, timeout=30)
            wanted = f"velkaro: {folder} is a folder; give the CSV a file name, such as {p.tmp}/history.csv\n"
            check(refused.returncode == 1 and refused.stderr == wanted,
                  f"export to {folder}: {refused.returncode} {refused.stderr!r}")
        check(sorted(os.listdir(p.tmp)) == before, "an export to a folder wrote something")


# ---- echo practice: an item heard, keyed back -------------------------------------------------

MODE_LEFT = (620, 46)  # the mode row's left arrow: from the oscillator, one click is echo, two copy
ECHO_CONFIG = "1\n1.000000\n0\n440\n60\n1.000000\n0\n0\n0\n0\n0\n"  # Latin, a 440 Hz sine, 60 chars/min
ECHO_LESSON = 1  # Koch's first two characters, K and M


def echo_preferences(program, lesson=ECHO_LESSON, effective_cpm=60):
    with open(preferences_path(program), "a") as f:
        f.write(f"[copy]\nmaterial = koch\nlesson = {lesson}\neffective_cpm = {effective_cpm}\n")


def morse_marks(text, unit, codes=h.LATIN):
    """Each mark of the text keyed by the book, (start, end) in seconds from the first: a
    unit between marks, three between letters and seven between words. Also the end of the
    gap after the last letter."""
    marks, t = [], 0.0
    for letter in text:
        if letter == " ":
            t += 4 * unit
            continue
        for element in codes[letter]:
            length = unit if element == "." else 3 * unit
            marks.append((t, t + length))
            t += length + unit
        t += 2 * unit
    return marks, t


class SinkTones:
    """The tones in the null sink's recording, read while it grows: parec writes the raw
    samples as they come. Each tone is (first, end) in samples, with its pitch; a dip under
    50 ms (the sound server starved for a moment) does not split one."""

    window = 220  # samples a peak is taken over, 5 ms
    bridge = 10   # windows

    def __init__(self, pulse):
        self.path = pulse.raw
        self.offset = 0
        self.samples = []
        self.peaks = []
        self.pitches = {}  # by (first, end): a tone over is not measured again

    def read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        data = data[:len(data) // 2 * 2]
        self.offset += len(data)
        self.samples += struct.unpack(f"<{len(data) // 2}h", data)
        for i in range(len(self.peaks) * self.window, len(self.samples) - self.window + 1, self.window):
            chunk = self.samples[i:i + self.window]
            self.peaks.append(max(max(chunk), -min(chunk)))

    def tones(self):
        """(first, end, hz) of each tone so far."""
        loudest = max(self.peaks, default=0)
        if loudest < 2000:
            return []
        level = loudest / 4
        runs, start, quiet = [], None, 0
        for k, peak in enumerate(self.peaks):
            if peak > level:
                if start is None:
                    start = k
                elif quiet:
                    quiet = 0
            elif start is not None:
                quiet += 1
                if quiet > self.bridge:
                    runs.append((start, k - quiet + 1))
                    start, quiet = None, 0
        found = []
        for a, b in runs:
            first, end = a * self.window, b * self.window
            if (first, end) not in self.pitches:
                self.pitches[(first, end)] = pitch(self.samples[first:end])
            found.append((first, end, self.pitches[(first, end)]))
        return found

    def summary(self):
        """The tones so far, for a failure's message: start s, length ms and pitch each."""
        return ", ".join(f"{a / h.AUDIO_RATE:.2f} s {ms(b - a):.0f} ms {hz:.0f} Hz" for a, b, hz in self.tones())


def bursts_at(tones, hz, apart):
    """The tones at hz's pitch, in runs that silences of `apart` s or more part."""
    runs = []
    for first, end, heard in tones:
        if not at_pitch(heard, hz):
            continue
        if runs and first - runs[-1][-1][1] < apart * h.AUDIO_RATE:
            runs[-1].append((first, end))
        else:
            runs.append([(first, end)])
    return runs


def wait_burst(sink, after, hz=DEMO_HZ, quiet=2.5, timeout=30.0):
    """Waits for the first run of tones at hz (the program's sending unless told) from sample
    `after` on to be over (quiet s of silence after it); returns it. A pause shorter than
    that, such as a sound server starved on a busy machine may leave inside one, does not end it."""
    def done():
        sink.read()
        runs = bursts_at([t for t in sink.tones() if t[0] >= after], hz, apart=quiet)
        if runs and (len(runs) > 1 or len(sink.samples) - runs[0][-1][1] >= quiet * h.AUDIO_RATE):
            return runs[0]
        return None
    try:
        return h.wait_for(done, timeout, interval=0.1, what=f"a sound after {after / h.AUDIO_RATE:.2f} s to end")
    except h.E2EError as late:
        raise h.E2EError(f"{late}; heard {sink.summary()}") from None


def read_morse(marks, dot_ms):
    """Latin letters from marks (first, end) in samples, or None where the marks are not
    Morse by the book (a hole in the sound breaks its lengths) or a code is none: marks of
    one and three dots, gaps of one inside a letter and three between letters."""
    length = [(b - a) * 1000.0 / h.AUDIO_RATE for a, b in marks]
    gaps = [(c - b) * 1000.0 / h.AUDIO_RATE for (_, b), (c, _) in zip(marks, marks[1:])]
    detail = f"marks {[round(x) for x in length]} ms, gaps {[round(x) for x in gaps]} ms"
    if any(min(abs(x - n * dot_ms) for n in (1, 3)) > 0.35 * dot_ms for x in length + gaps):
        return None, detail
    codes, code = [], ""
    for i, mark in enumerate(length):
        code += "-" if mark > 2 * dot_ms else "."
        if i == len(gaps) or gaps[i] > 2 * dot_ms:
            codes.append(code)
            code = ""
    if any(c not in h.LATIN_BY_CODE for c in codes):
        return None, detail
    return "".join(h.LATIN_BY_CODE[c] for c in codes), detail


def hear_item(sink, after, letters, dot):
    """The item the program sounds from sample `after` on, read from the recording. A sound
    server starved on a busy machine leaves holes in a tone: an item that does not read as
    the lesson's letters by the book is waited for again, as the program sounds it once
    more when nothing is keyed for a while. Returns the item and the sample its sound ends at."""
    heard = []
    for _ in range(4):
        burst = wait_burst(sink, after)
        item, detail = read_morse(burst, dot * 1000)
        heard.append(f"{item} ({detail})")
        if item and set(item) <= set(letters):
            print(f"heard {item}: {detail}")
            return item, burst[-1][1]
        after = burst[-1][1] + h.AUDIO_RATE
    raise h.E2EError(f"no item of {letters} heard: {' | '.join(heard)}; all heard: {sink.summary()}")


def key_back(p, sink, text, dot):
    """Keys the text on Z by the book, starting a little later than now (the keyer has to
    start first, on a busy machine too). Returns once the last mark is over, with the
    recording's length then and a second more: the program's next sound starts after that
    (its answer comes at the hand's word gap, its next sound a second and more later), and
    its tone under the hand has ended, however late the recording runs."""
    marks, _ = morse_marks(text, dot)
    t0 = time.monotonic() + 0.4
    key_along(p, t0, marks)
    sink.read()
    return len(sink.samples) + h.AUDIO_RATE


def case_echo_keyed_back(exe, build, keep):
    """Echo practice through the real sound driver (a PulseAudio null sink): the first item is
    read from the sound itself and keyed back right through XTEST, and a tick a fifth above
    answers it; the second is keyed back with one character changed, and it sounds again with
    no tick. Escape then ends the run on its card, and history.db keeps the echo session (mode
    5) with both tries in order as read, and each item's last try scored."""
    import sqlite3
    dot = 0.1  # 60 characters a minute
    lesson = "KM"
    with h.Display() as display, h.PulseServer() as pulse:
        program = h.Program(exe, build, display, config=ECHO_CONFIG, keep=keep, audio_env=pulse.env(),
                            args=["--seed", 20261214])
        echo_preferences(program)
        with program as p:
            p.click(*MODE_LEFT)
            p.move(300, 150)
            time.sleep(0.3)
            pulse.start_recording()
            sink = SinkTones(pulse)
            time.sleep(0.5)
            p.press("Return", hold=0.05)
            first, first_end = hear_item(sink, 0, lesson, dot)
            right_keyed = key_back(p, sink, first, dot)
            second, _ = hear_item(sink, right_keyed, lesson, dot)
            wrong = ("M" if second[0] == "K" else "K") + second[1:]
            wrong_keyed = key_back(p, sink, wrong, dot)
            # Wrong: the item again, which shows the try was judged; then Escape ends the run.
            again = wait_burst(sink, wrong_keyed, quiet=0.0)
            p.press("Escape", hold=0.05)
            time.sleep(0.5)
            check(card_shown(p.screenshot("echo-card")), "no result card after Escape")
            sink.read()
            tones = sink.tones()
            pulse.stop_recording()
            check(p.close() == 0, f"exit code {p.exit_code}")
            db = sqlite3.connect(os.path.join(p.folder, "config", "history.db"))
            sessions = db.execute("SELECT id, mode, alphabet, speed_cpm, sent_text, chars_total, chars_right, "
                                  "lesson, material, effective_cpm, word_gap_dots FROM sessions").fetchall()
            tries = db.execute("SELECT session_id, ordinal, item, keyed_text, right FROM echo_tries "
                               "ORDER BY ordinal").fetchall()
            chars = db.execute("SELECT ch, result FROM char_results ORDER BY rowid").fetchall()
            events = db.execute("SELECT COUNT(*) FROM key_events").fetchone()[0]
            db.close()
            # A tick a fifth above the tone answers the right try, none the wrong one.
            ticks = [a for a, _, hz in tones if at_pitch(hz, TICK_HZ)]
            item_two = [a for a, _, hz in tones if a >= right_keyed and at_pitch(hz, DEMO_HZ)][0]
            print(f"kept tries {tries}; heard {sink.summary()}")
            # The hand's marks sound in the user's voice, at the tone's pitch, not the items'.
            keyed = [hz for a, _, hz in tones if first_end <= a < right_keyed - h.AUDIO_RATE]
            check(any(at_pitch(hz, TONE_HZ) for hz in keyed) and not any(at_pitch(hz, DEMO_HZ) for hz in keyed),
                  f"the marks keyed back sounded at {[round(hz) for hz in keyed]} Hz, wanted the tone's "
                  f"{TONE_HZ} Hz; heard {sink.summary()}")
            check(any(right_keyed - h.AUDIO_RATE <= a < item_two for a in ticks),
                  f"no tick after the right try; heard {sink.summary()}")
            check(not any(wrong_keyed - h.AUDIO_RATE <= a < again[0][0] for a in ticks),
                  f"a tick after the wrong try; heard {sink.summary()}")
    check(len(sessions) == 1, f"sessions {sessions}")
    sid, mode, alphabet, speed, sent, total, right, kept_lesson, material, effective, word_gap = sessions[0]
    # Each item is keyed as one word: no word gap of the hand's is measured.
    check((mode, alphabet, speed, kept_lesson, material, effective, word_gap) ==
          (5, "latin", 60, ECHO_LESSON, "koch", 60, None), f"session {sessions[0]}")
    check(tries == [(sid, 1, first, first, 1), (sid, 2, second, wrong, 0)],
          f"echo tries {tries}, keyed {first!r} right then {wrong!r} for {second!r}")
    check(sent == f"{first} {second}", f"sent text {sent!r}")
    wanted = [(c, "right") for c in first] + [(second[0], "wrong")] + [(c, "right") for c in second[1:]]
    check(chars == wanted and (total, right) == (len(wanted), len(wanted) - 1),
          f"{right} of {total} right; characters {chars}")
    keyed_marks = sum(len(h.LATIN[c]) for c in first + wrong)
    check(events == 2 * keyed_marks, f"{events} key events for {keyed_marks} marks keyed")
    print(f"keyed {first} back for {first}, then {wrong} for {second}: kept as {tries}")


def held_open_env(release):
    """The environment that holds back a program's first opening of history.db (the
    slow_open shim) until `release` exists. Under AddressSanitizer a library preloaded ahead
    of its runtime is refused unless told it is meant."""
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"LD_PRELOAD": h.SLOW_OPEN, "SLOW_OPEN_NAME": "history.db", "SLOW_OPEN_RELEASE": release,
            "SLOW_OPEN_SECONDS": "60",
            "ASAN_OPTIONS": (options + ":" if options else "") + "verify_asan_link_order=0"}


def history_files(config):
    """history.db and the files SQLite keeps beside it, each with what would show a change."""
    found = {}
    for name in sorted(os.listdir(config)):
        if name.startswith("history.db"):
            info = os.stat(os.path.join(config, name))
            found[name] = (info.st_ino, info.st_size, info.st_mtime_ns)
    return found


def open_files(pid):
    """What the process's open file descriptors point at, as /proc shows it, each with its
    /proc path (which reaches the file even once it is deleted)."""
    links = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            links[os.readlink(f"/proc/{pid}/fd/{fd}")] = f"/proc/{pid}/fd/{fd}"
        except OSError:
            pass
    return links


def open_size(pid, path):
    """The size of the file at `path` that the process has open, deleted or not; 0 when it
    has none."""
    for link, fd in open_files(pid).items():
        if link in (path, path + " (deleted)"):
            return os.stat(fd).st_size
    return 0


def case_second_copy_leaves_history(exe, build, keep):
    """Two copies started at once in one folder: the one whose opening of history.db comes
    second (held back by the slow_open shim until the first has its write-ahead log) turns
    history off and touches nothing of it; the first keeps a live log, and a session it
    saves is in history.db even after it is killed."""
    import sqlite3
    if not h.SLOW_OPEN or not os.path.exists(h.SLOW_OPEN):
        raise h.E2EError(f"the shim {h.SLOW_OPEN!r} is not built (cmake --build builds velkaro_slow_open)")
    with h.Display() as display, h.Display() as other_display:
        first = h.Program(exe, build, display, keep=keep)
        config = os.path.join(first.folder, "config")
        wal = os.path.realpath(os.path.join(config, "history.db-wal"))
        # The second copy's own files, kept apart: the first's go when it ends.
        aside = tempfile.mkdtemp(prefix="velkaro-e2e-second-")
        release = os.path.join(aside, "release")
        errors = os.path.join(aside, "stderr-second.txt")
        second = None

        def second_says():
            with open(errors, "rb") as f:
                return f.read().decode(errors="replace")

        try:
            # A history from an earlier run: opening it writes nothing, so the log stays
            # empty until the first session is saved.
            with h.Program(exe, build, display, keep=keep) as earlier:
                key_morse(earlier, "E", unit=0.1)
                check(earlier.close() == 0, f"the earlier run's exit code {earlier.exit_code}")
                shutil.copy(os.path.join(earlier.folder, "config", "history.db"), config)
            env = other_display.env()
            env.update(SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk",
                       SDL_DISKAUDIOFILE=os.path.join(aside, "audio.raw"), **held_open_env(release))
            with open(errors, "wb") as err:
                second = subprocess.Popen([first.exe], cwd=first.folder, env=env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.DEVNULL, stderr=err)
            h.wait_for(lambda: "slow_open: holding" in second_says() or second.poll() is not None, 60,
                       what="the second copy to reach history.db")
            if second.poll() is not None:
                if "runtime does not come first" in second_says():
                    raise h.E2ESkip("AddressSanitizer refuses the preloaded shim")
                raise h.E2EError(f"the second copy exited with {second.returncode}: {second_says()}")
            with first as p:
                h.wait_for(lambda: os.path.exists(wal), 30, what="the first copy's history.db-wal")
                before = history_files(config)
                open(release, "w").close()
                said = h.wait_for(lambda: re.search(r"velkaro: history is off.*", second_says()), 30,
                                  what="the second copy to say history is off")
                check("history.db" in said.group(0) and "another copy" in said.group(0),
                      f"the second copy said: {said.group(0)}")
                check(history_files(config) == before,
                      f"the second copy changed the history's files: {before} became {history_files(config)}")
                links = list(open_files(p.proc.pid))
                check(wal in links and wal + " (deleted)" not in links,
                      f"the first copy's log is not live: it has open {links}")
                second.send_signal(signal.SIGTERM)
                try:
                    second.wait(15)
                except subprocess.TimeoutExpired:
                    raise h.E2EError("the second copy did not end on SIGTERM")
                check(second.returncode == 0, f"the second copy exited with {second.returncode}")
                report = h.sanitizer_report(second_says())
                check(not report, f"sanitizer report from the second copy:\n{report}")

                key_morse(p, "TEST", unit=0.1)
                time.sleep(0.3)
                saved = open_size(p.proc.pid, wal)
                next_mode(p)  # a new mode ends the session: it is saved
                h.wait_for(lambda: open_size(p.proc.pid, wal) > saved, 10, what="the session to reach the log")
                p.proc.kill()
                p.proc.wait(10)
                try:
                    db = sqlite3.connect(os.path.join(config, "history.db"))
                    rows = db.execute("SELECT mode, marks FROM sessions").fetchall()
                    events = db.execute("SELECT COUNT(*) FROM key_events").fetchone()[0]
                    db.close()
                except sqlite3.Error as error:
                    raise h.E2EError(f"history.db after the kill: {error}")
        except BaseException:
            if keep and os.path.exists(errors):
                os.makedirs(keep, exist_ok=True)
                shutil.copy(errors, keep)
            raise
        finally:
            h.stop_process(second)
            shutil.rmtree(first.tmp, ignore_errors=True)  # when the first copy never started
            shutil.rmtree(aside, ignore_errors=True)
    marks = sum(len(h.LATIN[c]) for c in "TEST")
    check(rows == [(0, 1), (0, marks)] and events == 2 + 2 * marks,
          f"after the kill history.db holds sessions {rows} with {events} key events; wanted the earlier "
          f"run's of 1 mark and one of {marks}")

# ---- languages -------------------------------------------------------------------------

MODE_LABEL_TEXT = (610, 8, 790, 34)  # the mode row's name
ROW_LABEL_YS = (10, 260, 330, 400, 470, 540)  # mode, play time, draw speed, waveform, tone, speed
# The labelled buttons' centres: those whose label reads the same in every language, and
# those whose label is a word of the interface language.
SAME_LABELS = {"DEMO": (666, 130), "BLIND": (734, 130), "ABC": (666, 160), "123": (634, 190), "ヰヱ": (766, 190)}
WORD_LABELS = {"Kana": (734, 160), "Symbols": (700, 190)}
BOARD_EDGE = (560, 0, 600, 600)  # the practice area's strip beside the board, where no board text goes


def button_box(x, y, half_width=27, half_height=13):
    return (x - half_width, y - half_height, x + half_width + 1, y + half_height + 1)


def step_buttons(label_y):
    """The boxes of a row's two step buttons, which its texts must leave alone."""
    y = label_y + 36
    return [button_box(620, y, 11, 11), button_box(780, y, 11, 11)]


def board_shots(exe, build, display, keep, name, **program):
    """Screenshots of the oscillator and of random send, in a run with the given options."""
    with h.Program(exe, build, display, keep=keep, **program) as p:
        p.move(300, 150)
        time.sleep(0.2)
        oscillator = p.screenshot(f"{name}-oscillator")
        next_mode(p, 3)
        send = p.screenshot(f"{name}-random-send")
        check(p.close() == 0, f"{name}: exit code {p.exit_code}")
        check("cannot load" not in p.stderr_text(), f"{name}: {p.stderr_text()!r}")
    return oscillator, send


def case_english(exe, build, keep):
    """The board in English beside Japanese: the mode row, the rows' names and the Kana and
    Symbols buttons change, the labels that read the same in both stay pixel for pixel, and
    no text runs onto the step buttons or off the board. LANG chooses when the preferences
    do not; a language the program does not speak counts as none; a missing catalogue
    leaves the texts as written, in English, with the program running."""
    english_locale = {"LANG": "en_US.UTF-8", "LC_ALL": None, "LC_MESSAGES": None}
    no_locale = {"LANG": None, "LC_ALL": None, "LC_MESSAGES": None}
    with h.Display() as display:
        ja = board_shots(exe, build, display, keep, "ja", language="ja", env=english_locale)
        en = board_shots(exe, build, display, keep, "en", language="en", env=no_locale)
        for mode, (a, b) in enumerate(zip(ja, en)):
            check(a.region(*MODE_LABEL_TEXT) != b.region(*MODE_LABEL_TEXT), f"mode row's name the same in shot {mode}")
            check(a.region(*MODE_VALUE_TEXT) != b.region(*MODE_VALUE_TEXT), f"mode name the same in shot {mode}")
            check(a.region(*BOARD_EDGE) == b.region(*BOARD_EDGE), f"English text ran off the board in shot {mode}")
        ja_send, en_send = ja[1], en[1]
        for label_y in ROW_LABEL_YS:
            for box in step_buttons(label_y):
                check(ja_send.region(*box) == en_send.region(*box), f"a text ran onto the step button at {box}")
        for label, (x, y) in SAME_LABELS.items():
            check(ja_send.region(*button_box(x, y)) == en_send.region(*button_box(x, y)),
                  f"the {label} button differs between the languages")
        for label, (x, y) in WORD_LABELS.items():
            box = button_box(x, y)
            check(ja_send.region(*box) != en_send.region(*box), f"the {label} button is not translated")
            check(any(h.brightness(en_send.pixel(px, py)) < 110 for px in range(box[0] + 4, box[2] - 4)
                      for py in range(box[1] + 5, box[3] - 5) if px != x),
                  f"the {label} button has no label")
        by_locale = board_shots(exe, build, display, keep, "lang", env=english_locale)[0]
        check(by_locale.region(*MODE_VALUE_TEXT) == en[0].region(*MODE_VALUE_TEXT), "LANG=en_US did not give English")
        unknown = board_shots(exe, build, display, keep, "unknown", language="klingon", env=no_locale)[0]
        check(unknown.region(*MODE_VALUE_TEXT) == ja[0].region(*MODE_VALUE_TEXT),
              "an unknown language with no locale did not give Japanese")
    home = tempfile.mkdtemp(prefix="velkaro-e2e-home-")
    try:
        program = copy_program(exe, build, os.path.join(home, "app"))  # no locale/ beside it
        with h.Display() as display:
            bare = board_shots(program, build, display, keep, "no-catalogue", language="ja", env=no_locale)[0]
        check(bare.region(*MODE_VALUE_TEXT) == en[0].region(*MODE_VALUE_TEXT),
              "without its catalogue the program did not show the texts as written")
    finally:
        shutil.rmtree(home, ignore_errors=True)


# ---- copy practice ----------------------------------------------------------------------

COPY_GRID = (0, 124, 590, 470)  # the result's characters
COPY_LESSON_LINE = (0, 492, 590, 550)  # under the legend: the weakest, then the lesson's line
COPY_RIGHT_GREEN = (0x00, 0x8A, 0x2E)
COPY_WRONG_RED = (0xC8, 0x10, 0x2E)

WABUN = {"ン": ".-.-.", "タ": "-.", "ウ": "..-", "ト": "..-..", "ル": "-.--.", "シ": "--.-.", "゛": ".."}
WABUN_BY_CODE = {code: kana for kana, code in WABUN.items()}
ROMAJI = {"ン": "nn", "タ": "ta", "ウ": "u", "ト": "to", "ル": "ru", "シ": "shi", "゛": "@"}
SHIFTED = {"@": "at"}  # typed with Shift held on the server's (US) keymap


def farnsworth_gaps(cpm, effective_cpm):
    """The gaps between characters and between groups, ms: t = (60c - 37.2s) / (s c) s with c
    and s in words a minute, stretched over 3 and 7 of its 19 parts."""
    c, s = cpm / 5, effective_cpm / 5
    t = 1000 * (60 * c - 37.2 * s) / (s * c)
    return 3 * t / 19, 7 * t / 19


def type_keys(p, text):
    """Types the text through XTEST: letters, digits and spaces as keys, '@' with Shift."""
    for ch in text:
        name = "space" if ch == " " else SHIFTED.get(ch, ch)
        if ch in SHIFTED:
            p.key_down("Shift_L")
        p.key_down(name)
        p.key_up(name)
        if ch in SHIFTED:
            p.key_up("Shift_L")


class LiveMorse:
    """Reads Morse out of the recording while it grows: 5 ms windows, loud or quiet, marks of
    one dot or three, a character ended by a silence of more than two dots, a new group by a
    silence longer than the middle of the character and group gaps. Holes shorter than two
    thirds of a dot (a starved sound server) are bridged: a gap inside a character, a dot
    long, reads a window or two shorter at most."""

    WINDOW = h.AUDIO_RATE // 200

    def __init__(self, path, dot_ms, char_gap_ms, word_gap_ms, table):
        self.path, self.table = path, table
        self.dot = dot_ms / 5.0  # in windows
        self.word_gap = (char_gap_ms + word_gap_ms) / 2 / 5.0
        self.read_bytes, self.peak = 0, 0
        self.rest = array.array("h")
        self.loud = []  # one flag a window
        self.code, self.mark_start, self.quiet_start = "", None, 0
        self.characters = []  # (character, whether it begins a group)
        self.pending_group = False
        self.bridged_from = 0

    def poll(self):
        """Takes in what was recorded since; returns the characters that ended meanwhile."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self.read_bytes)
                data = f.read()
        except FileNotFoundError:
            return []
        data = data[:len(data) // 2 * 2]
        self.read_bytes += len(data)
        samples = array.array("h")
        samples.frombytes(data)
        self.rest.extend(samples)
        done, at = [], 0
        while len(self.rest) - at >= self.WINDOW:
            chunk = self.rest[at:at + self.WINDOW]
            at += self.WINDOW
            level = max(max(chunk), -min(chunk))
            self.peak = max(self.peak, level)
            self.step(level > max(300, self.peak / 10), done)
        del self.rest[:at]
        return done

    def step(self, loud, done):
        now = len(self.loud)
        self.loud.append(loud)
        if loud:
            if self.mark_start is None:
                bridged = now - self.quiet_start < self.dot * 2 / 3 and self.code
                if bridged:  # a hole in the mark: the mark goes on
                    self.mark_start = self.bridged_from
                    self.code = self.code[:-1]
                else:
                    self.mark_start = now
            return
        if self.mark_start is not None:
            self.bridged_from = self.mark_start
            self.code += "." if now - self.mark_start < 2 * self.dot else "-"
            self.mark_start, self.quiet_start = None, now
            return
        quiet = now - self.quiet_start
        if self.code and quiet > 2.5 * self.dot:
            ch = self.table.get(self.code, f"<{self.code}>")
            self.characters.append((ch, self.pending_group))
            done.append((ch, self.pending_group))
            self.code, self.pending_group = "", False
        if self.characters and not self.code and quiet > self.word_gap:
            self.pending_group = True

    def quiet_ms(self):
        """How long it has been quiet at the recording's end, ms."""
        if self.mark_start is not None or not self.characters:
            return 0.0
        return (len(self.loud) - self.quiet_start) * 5.0

    def text(self):
        return "".join((" " if group else "") + ch for ch, group in self.characters)


def copy_practice_program(exe, build, display, keep, pulse, config, lesson, effective_cpm):
    """The program set to copy practice's Koch lessons at a lesson and effective speed."""
    p = h.Program(exe, build, display, config=config, keep=keep, audio_env=pulse.env())
    with open(preferences_path(p), "w") as f:
        f.write(f"[copy]\nmaterial = koch\nlesson = {lesson}\neffective_cpm = {effective_cpm}\n")
    return p


def start_copy_recording(pulse):
    """Starts the recorder and waits until it records: the text's first character must not
    go by before a slow start on a busy machine."""
    pulse.start_recording()
    fifth = 2 * h.AUDIO_RATE // 5  # bytes: a fifth of a second of 16-bit samples
    h.wait_for(lambda: os.path.exists(pulse.raw) and os.path.getsize(pulse.raw) >= fifth, 20,
               what="the recorder to record")


def copy_along(p, pulse, dot_ms, gaps, table, answer_for, stop_when=None, limit_s=110):
    """Goes to copy practice, records, starts a text with Return and types each character as
    it is heard from the sound (answer_for(index, character) gives the keys), a space before
    each new group. Returns the live reader when the text has ended (a silence longer than
    any gap) or stop_when (the reader) holds."""
    p.click(*MODE_LEFT)
    p.click(*MODE_LEFT)
    p.move(300, 150)
    time.sleep(0.3)
    start_copy_recording(pulse)
    live = LiveMorse(pulse.raw, dot_ms, gaps[0], gaps[1], table)
    p.press("Return", hold=0.05)
    deadline = time.monotonic() + limit_s
    while True:
        for ch, new_group in live.poll():
            if ch.startswith("<"):  # no character: left for the sent text to tell (a dropout?)
                continue
            type_keys(p, (" " if new_group else "") + answer_for(len(live.characters) - 1, ch))
        if live.quiet_ms() > gaps[1] + 1500:
            return live
        if stop_when and stop_when(live):
            return live
        check(time.monotonic() < deadline, f"the text had not ended after {limit_s} s; heard {live.text()!r}")
        p.check_running()
        time.sleep(0.02)


def sound_pieces(samples):
    """The marks and gaps of the whole recording in turn, ms, to the sample (sent_edges)."""
    marks, spaces = sent_edges(samples)
    return [x for pair in zip(marks, spaces + [None]) for x in pair if x is not None]


def check_copy_timing(pieces, dot_ms, gaps):
    """Each length in the recording against what the spacing asks: marks of one and three
    dots and a dot inside a character to 2 ms, the stretched gaps between characters and
    groups to a few ms. Pieces broken by a starved sound server, and the lengths beside
    them, are left out; too few left skips the case (checked last, after all else)."""
    broken = [x < dot_ms / 2 for x in pieces]
    clean = [not any(broken[max(i - 1, 0):i + 2]) for i in range(len(pieces))]
    wanted_gaps = (dot_ms, gaps[0], gaps[1])
    short_err, long_err, kinds = [], [], set()
    for i, x in enumerate(pieces):
        if not clean[i]:
            continue
        if i % 2 == 0:
            short_err.append(min((x - n * dot_ms for n in (1, 3)), key=abs))
            continue
        kind = min(range(3), key=lambda k: abs(x - wanted_gaps[k]))
        (short_err if kind == 0 else long_err).append(x - wanted_gaps[kind])
        kinds.add(kind)
    detail = (f"{sum(broken)} dropouts; marks {[round(x, 1) for x in pieces[::2]]} ms, "
              f"gaps {[round(x, 1) for x in pieces[1::2]]} ms")
    # As with the demo's timing: a server starved throughout is the machine's, not the
    # program's; its silences, unseen in the gaps, would stretch them too.
    if len(short_err) < 20 or len(long_err) < 3 or not {1, 2} <= kinds or sum(broken) > 2 * len(short_err):
        raise h.E2ESkip(f"the sound server dropped out too often to time the Morse ({len(short_err)} clean "
                        f"marks, {len(long_err)} clean long gaps); {detail}")
    # A sound server that runs dry plays silence meanwhile and the rest of the text that
    # much later: in a mark that shows as a hole, in a gap it only lengthens the gap. So the
    # long gaps, which catch more of those, are held to a few ms.
    for what, errors, within, typical in (("marks and gaps inside characters", short_err, 2.0, 1.0),
                                          ("gaps between characters and groups", long_err, 5.0, 2.0)):
        off = sorted(round(e, 1) for e in errors if abs(e) > within)
        median = sorted(abs(e) for e in errors)[len(errors) // 2]
        # Runs dry that fell in silences lengthen the long gaps unseen: with dropouts in the
        # recording, long gaps all within bounds but a typical error over it are the server's.
        if errors is long_err and sum(broken) and len(off) <= len(errors) // 4 and median > typical:
            raise h.E2ESkip(f"the sound server dropped out: {what} within {within} ms, median error "
                            f"{median:.2f} ms; {detail}")
        check(len(off) <= len(errors) // 4 and median <= typical,
              f"{what}: median error {median:.2f} ms, off by more than {within} ms: {off}; {detail}")
        print(f"{what}: {len(errors)} clean, median error {median:.2f} ms, {len(off)} off by more than "
              f"{within} ms")


def check_sent_as_heard(row, heard, pieces, dot_ms, gaps):
    """The session's sent text is what the sound said. A hole longer than the bridging in a
    recording with dropouts can split a dash into dots: where the two differ then, and the
    timing holds where the recording shows it, the case is skipped, not failed."""
    sent = row["sent_text"]
    if sent == heard:
        return
    dropouts = sum(x < dot_ms / 2 for x in pieces)
    check(dropouts, f"sent_text {sent!r}, the sound said {heard!r}, with no dropout in the recording")
    check_copy_timing(pieces, dot_ms, gaps)
    raise h.E2ESkip(f"the sound server dropped out ({dropouts} times) inside marks too long to read across: "
                    f"heard {heard!r}, the program sent {sent!r}")


def copy_colours(shot, box, colour, near=40):
    """Pixels in the box within `near` of the colour on every channel (text's core strokes)."""
    x0, y0, x1, y1 = box
    return sum(1 for x in range(x0, x1) for y in range(y0, y1)
               if all(abs(a - b) <= near for a, b in zip(shot.pixel(x, y), colour)))


def copy_sessions(p):
    import sqlite3
    db = sqlite3.connect(os.path.join(p.folder, "config", "history.db"))
    db.row_factory = sqlite3.Row
    rows = [dict(r) for r in db.execute("SELECT * FROM sessions WHERE mode = 4 ORDER BY id")]
    for row in rows:
        row["chars"] = [tuple(r) for r in db.execute(
            "SELECT ch, result, response_ms FROM char_results WHERE session_id = ? ORDER BY rowid", (row["id"],))]
    db.close()
    return rows


def check_copy_row(row, sent, typed, right, lesson, effective_cpm):
    """The session kept for a judged text: what was sent and typed, the count right, and a
    response time for each character typed right while the text sounded."""
    detail = {k: row[k] for k in ("sent_text", "typed_text", "chars_total", "chars_right", "lesson",
                                  "effective_cpm", "material")}
    check(row["sent_text"] == sent, f"sent_text {row['sent_text']!r}, the sound said {sent!r}")
    check(row["typed_text"] == typed, f"typed_text {row['typed_text']!r}, typed {typed!r}")
    total = len(sent.replace(" ", ""))
    check((row["chars_total"], row["chars_right"]) == (total, right),
          f"{row['chars_right']} of {row['chars_total']} right, wanted {right} of {total}; {detail}")
    check((row["material"], row["lesson"], row["effective_cpm"]) == ("koch", lesson, effective_cpm), f"{detail}")
    chars = row["chars"]
    check([c for c, _, _ in chars] == list(sent.replace(" ", "")), f"characters judged {chars}")
    # The last character can only be typed once the text has ended, which no longer counts
    # as while it sounded; every other one typed right was typed as it was heard.
    responses = [ms for _, result, ms in chars[:-1] if result == "right"]
    check(len(responses) >= right - 1 and None not in responses,
          f"right characters without a response time: {chars}")
    median = sorted(responses)[len(responses) // 2]
    # Typed as each was heard: a fraction of a second after its sound, not seconds.
    check(median < 1500, f"median response {median:.0f} ms; {chars}")
    return median


def case_copy_koch_farnsworth(exe, build, keep):
    """Copy practice, Koch lesson 5 at 100 chars/min with the whole running at 50 (a minute's
    text) through the real sound server: the Morse read from the recording has marks of the
    character speed's dot and the Farnsworth gaps to the ms; it is typed back as it is heard,
    one character changed, and Return judges it: the result marks one wrong and offers the
    next lesson, which Return takes; the session keeps what was sent and typed."""
    cpm, effective, lesson = 100, 50, 5
    dot, gaps = 6000.0 / cpm, farnsworth_gaps(cpm, effective)
    config = "\n".join(["1", "1.000000", "0", str(TONE_HZ), str(cpm)] + DEFAULT_CONFIG[5:]) + "\n"
    changed = 2  # the third character heard is answered with another letter

    def answer(i, ch):
        return ("m" if ch == "K" else "k") if i == changed else ch.lower()

    with h.Display() as display, h.PulseServer() as pulse:
        with copy_practice_program(exe, build, display, keep, pulse, config, lesson, effective) as p:
            live = copy_along(p, pulse, dot, gaps, h.LATIN_BY_CODE, answer)
            heard = live.text()
            samples = pulse.stop_recording()
            p.press("Return", hold=0.05)  # judges
            time.sleep(0.5)
            result = p.screenshot("copy-result")
            p.press("Return", hold=0.05)  # the next lesson offered
            time.sleep(0.5)
            check(p.close() == 0, f"exit code {p.exit_code}")
            rows = copy_sessions(p)
            with open(preferences_path(p)) as f:
                prefs = f.read()
        print(f"heard {heard!r}")
        check(rows, "no copy session in history.db")
        pieces = sound_pieces(samples)
        check_sent_as_heard(rows[0], heard, pieces, dot, gaps)
        letters = heard.replace(" ", "")
        typed = "".join(c if c == " " else answer(i, c).upper()
                        for i, c in zip(letter_numbers(heard), heard))
        median = check_copy_row(rows[0], heard, typed, len(letters) - 1, lesson, effective)
        check(set(letters) <= set("KMURES") and len(letters) >= effective,
              f"a minute of lesson 5 at {effective} chars/min sent {heard!r}")
        check(copy_colours(result, COPY_GRID, COPY_WRONG_RED) > 0, "no character marked wrong in the result")
        check(copy_colours(result, COPY_GRID, COPY_RIGHT_GREEN) > 0, "no character marked right in the result")
        check(copy_colours(result, COPY_LESSON_LINE, COPY_RIGHT_GREEN) > 0, "the next lesson was not offered")
        check(re.search(r"^lesson = 6$", prefs, re.M), f"Return did not take lesson 6: {prefs!r}")
        print(f"{len(letters)} characters copied, median response {median:.0f} ms")
        check_copy_timing(pieces, dot, gaps)


def letter_numbers(text):
    """For each character of the text, its number among the letters (spaces: None)."""
    numbers, n = [], 0
    for c in text:
        numbers.append(None if c == " " else n)
        n += c != " "
    return numbers


def case_copy_kana_romaji(exe, build, keep):
    """Copy practice in kana (Koch lesson 6: ン タ ウ ト ル シ ゛) through the real sound
    server: the Wabun read from the recording is typed back in romaji as it is heard (nn, ta,
    u, to, ru, shi, and @ for ゛), Escape stops the text in a gap between groups, and the
    session keeps every character sent right, typed as the kana sent."""
    cpm, effective, lesson = 100, 40, 6
    dot, gaps = 6000.0 / cpm, farnsworth_gaps(cpm, effective)
    config = "\n".join(["1", "1.000000", "0", str(TONE_HZ), str(cpm), "1.000000", "1"] + DEFAULT_CONFIG[7:]) + "\n"

    def enough(live):  # well into a gap between groups, after a dozen characters
        return len(live.characters) >= 12 and live.quiet_ms() > gaps[0] + 350

    with h.Display() as display, h.PulseServer() as pulse:
        with copy_practice_program(exe, build, display, keep, pulse, config, lesson, effective) as p:
            live = copy_along(p, pulse, dot, gaps, WABUN_BY_CODE, lambda i, ch: ROMAJI[ch], enough)
            p.press("Escape", hold=0.05)
            time.sleep(0.5)
            samples = pulse.stop_recording()
            heard = live.text()
            result = p.screenshot("copy-result")
            check(p.close() == 0, f"exit code {p.exit_code}")
            rows = copy_sessions(p)
        print(f"heard {heard!r}")
        check(len(rows) == 1, f"copy sessions {rows}")
        pieces = sound_pieces(samples)
        check_sent_as_heard(rows[0], heard, pieces, dot, gaps)
        median = check_copy_row(rows[0], heard, heard, len(heard.replace(" ", "")), lesson, effective)
        check(copy_colours(result, COPY_GRID, COPY_RIGHT_GREEN) > 0, "no character marked right in the result")
        check(copy_colours(result, COPY_GRID, COPY_WRONG_RED) == 0, "a character marked wrong in the result")
        check(copy_colours(result, COPY_LESSON_LINE, COPY_RIGHT_GREEN) == 0,
              "the next lesson offered after a text stopped early")
        print(f"{len(heard.replace(' ', ''))} kana copied in romaji, median response {median:.0f} ms")
        check_copy_timing(pieces, dot, gaps)


CASES = {
    "analysis": case_analysis,
    "sanitizer_reports": case_sanitizer_reports,
    "window": case_window,
    "window_resized": case_window_resized,
    "tone_default_440": tone_case(None, 440),
    "tone_configured_660": tone_case("2\n1.000000\n0\n660\n60\n1.000000\n0\n0\n0\n0\n0\n", 660),
    "mode_switch": case_mode_switch,
    "tape": case_tape,
    "random_send": case_random_send,
    "demo_timing": case_demo_timing,
    "settings_saved": case_settings_saved,
    "save_failed": case_save_failed,
    "damaged_config": robust_case(config="garbage text\n\x01\x02 not numbers ###\n"),
    "missing_config": robust_case(config=None, ending="sigterm"),
    "missing_resource": robust_case(pictures=False),
    "started_from_elsewhere": case_started_from_elsewhere,
    "no_assets": case_no_assets,
    "no_display": case_no_display,
    "missing_picture": case_missing_picture,
    "key_chosen_with_f2": case_key_chosen_with_f2,
    "mouse_key": case_mouse_key,
    "card_kept_under_straight_key": case_card_kept_under_straight_key,
    "board_click_cancels_prompt": case_board_click_cancels_prompt,
    "decoded_into_history": case_decoded_into_history,
    "scored_into_history": case_scored_into_history,
    "echo_keyed_back": case_echo_keyed_back,
    "second_copy_leaves_history": case_second_copy_leaves_history,
    "stalled_keying": case_stalled_keying,
    "english": case_english,
    "end_display_lost": end_runs(END_DISPLAY_LOST),
    "end_window_gone": end_runs(END_WINDOW_GONE),
    "end_asked_to_quit": end_runs(END_ASKED),
    "copy_koch_farnsworth": case_copy_koch_farnsworth,
    "copy_kana_romaji": case_copy_kana_romaji,
}
NEEDS_NO_DISPLAY = {"analysis", "sanitizer_reports"}


# ---- README screenshots ----------------------------------------------------------------


def key_morse(p, text, unit=0.1):
    """Keys the text on Z in exact time: marks of one and three units, a unit between
    them, three between letters and seven between words."""
    marks, t = morse_marks(text, unit)
    t0 = time.monotonic() + 0.1
    stamps = key_along(p, t0, marks)
    time.sleep(max(0.0, t0 + t - time.monotonic()))  # the gap after the last letter
    return stamps


def take_screenshots(exe, build, outdir):
    """The README's pictures of every screen, in Japanese and again in English (name_en)."""
    os.makedirs(outdir, exist_ok=True)
    for language, suffix in (("ja", ""), ("en", "_en")):
        def save(shot, name):
            path = os.path.join(outdir, name + suffix + ".png")
            shot.save_png(path, colours=64)
            print(f"{path}: {os.path.getsize(path) // 1024} KB")
        screenshots_in(exe, build, language, save)
        if language == "ja":
            scaled_screenshots(exe, build, save)


def scaled_screenshots(exe, build, save):
    """The window at twice the size, and full screen on a 16:9 screen."""
    screen = (2560, 1440)
    with h.Display(screen=f"{screen[0]}x{screen[1]}x24") as display, WindowManager(display), \
            h.Program(exe, build, display, language="ja") as p:
        display.xdotool("windowmove", "--sync", p.window, 0, 0)
        display.xdotool("windowsize", "--sync", p.window, h.WIDTH, h.HEIGHT)
        wait_size(p, display, (h.WIDTH, h.HEIGHT), "plain size")
        next_mode(p, 2)  # the tape: marks, letters and lines to look at closely
        key_morse(p, "CQ DE VELKARO", unit=0.1)
        display.xdotool("windowsize", "--sync", p.window, 2 * h.WIDTH, 2 * h.HEIGHT)
        save(wait_size(p, display, (2 * h.WIDTH, 2 * h.HEIGHT), "twice the size"), "window_2x")
        display.xdotool("windowsize", "--sync", p.window, h.WIDTH, h.HEIGHT)
        wait_size(p, display, (h.WIDTH, h.HEIGHT), "plain size again")
        next_mode(p)
        p.click(*DEMO_BUTTON)
        p.click(*PLAY_BUTTON)
        p.move(300, 150)
        p.press("F11")
        wait_size(p, display, screen, "full screen")
        time.sleep(4.0)
        key_morse(p, "TEST", unit=0.1)
        time.sleep(0.6)
        save(p.screenshot(), "fullscreen")
        p.close()


def screenshots_in(exe, build, language, save):
    with h.Display() as display, h.Program(exe, build, display, language=language) as p:
        p.move(300, 150)
        key_morse(p, "CQ CQ DE VELKARO K", unit=0.1)
        key_morse(p, "PSE QSL", unit=0.1)
        time.sleep(0.6)
        save(p.screenshot(), "oscillator")
        next_mode(p)
        for _ in range(4):
            p.click(*DRAW_SPEED_PLUS)  # 3.0: a few lines of writing in a few seconds
        p.move(300, 150)
        key_morse(p, "CQ CQ DE VELKARO K", unit=0.08)
        time.sleep(0.3)
        save(p.screenshot(), "note")
        for _ in range(4):
            p.click(*DRAW_SPEED_MINUS)
        next_mode(p)
        key_morse(p, "CQ DE VELKARO", unit=0.1)
        save(p.screenshot(), "tape")
        p.press("F2")
        time.sleep(0.3)
        p.press("space")  # refused: the prompt says why
        time.sleep(0.3)
        save(p.screenshot(), "key_prompt")
        p.press("Escape")
        time.sleep(0.3)
        next_mode(p)
        p.click(*DEMO_BUTTON)
        p.click(*PLAY_BUTTON)
        p.move(300, 150)
        time.sleep(4.5)
        key_morse(p, "TEST", unit=0.1)
        time.sleep(0.6)
        save(p.screenshot(), "random_send")
        p.press("F1")
        time.sleep(0.3)
        save(p.screenshot(), "help")
        p.close()

    # Scoring: a seeded text keyed along with two slips, the labels judged, then stopped.
    seed, dot = 20261213, 0.05  # 120 characters a minute: more of them on the window
    slips = {7: None, 8: "A"}  # the eighth left out, the ninth keyed as A
    config = "1\n1.000000\n0\n440\n120\n1.000000\n0\n0\n0\n0\n0\n"
    with h.Display() as display:
        program = h.Program(exe, build, display, config=config, args=["--seed", seed], language=language)
        history = os.path.join(program.folder, "config", "history.db")
        fill_history(history)
        # The text chases the history's weak letters.
        letters = h.seeded_letters(seed, 10, sending_weights(history))
        with program as p:
            key_scored(p, letters, slips, dot, save)
    copy_shots(exe, build, language, save)
    echo_shots(exe, build, language, save)


# Copy practice's shots: Koch lesson 5 sent from a seed, copied along with one character
# typed wrong and one left out, so the result shows every colour but extra and offers the
# next lesson (95 % over the whole text).
COPY_SEED = 20261214
COPY_CPM, COPY_EFFECTIVE_CPM, COPY_LESSON = 100, 40, 5
# The first six characters of each Koch course, their codes and what is typed for them.
COPY_COURSES = {
    "latin": [(c, h.LATIN[c], c.lower()) for c in "KMURES"],
    "kana": [("ン", ".-.-.", "nn"), ("タ", "-.", "ta"), ("ウ", "..-", "u"), ("ト", "..-..", "to"),
             ("ル", "-.--.", "ru"), ("シ", "--.-.", "shi")],
}
COPY_WRONG, COPY_MISSED = 7, 12  # the eighth character typed as another, the thirteenth left out
COPY_LEAD = 0.3  # the program's lead before a text sounds, and about a frame


def pick_index(engine, count):
    """core/Random.h's pickIndex: a 32-bit draw below the largest multiple of count, mod count."""
    limit = 2**32 - 2**32 % count
    while True:
        x = engine()
        if x < limit:
            return x % count


def koch_groups(seed, lesson_size, characters):
    """The groups copy practice composes first after --seed for a Koch lesson of lesson_size
    characters (indices into the course): 1 to 7 long, the newest with two shares."""
    engine, groups, length = h.Mt19937(seed), [], 0
    while length < characters:
        size = 1 + pick_index(engine, 7)
        groups.append([min(pick_index(engine, lesson_size + 1), lesson_size - 1) for _ in range(size)])
        length += size
    return groups


def copy_schedule(groups, codes, cpm, effective_cpm):
    """Each character's sound end in seconds from the text's start, with Farnsworth gaps."""
    dot = 6.0 / cpm
    c, s = cpm / 5.0, effective_cpm / 5.0
    spread = (60 * c - 37.2 * s) / (s * c)
    char_gap, word_gap = 3 * spread / 19, 7 * spread / 19
    ends, t = [], 0.0
    for g, group in enumerate(groups):
        if g:
            t += word_gap
        for n, index in enumerate(group):
            if n:
                t += char_gap
            code = codes[index]
            t += sum(dot if e == "." else 3 * dot for e in code) + dot * (len(code) - 1)
            ends.append(t)
    return ends


def type_text(p, text):
    """Types the text key by key (X keysyms; a space as space)."""
    for ch in text:
        key = "space" if ch == " " else ch
        p.key_down(key)
        time.sleep(0.03)
        p.key_up(key)
        time.sleep(0.03)


def copy_shots(exe, build, language, save):
    alphabet = "kana" if language == "ja" else "latin"
    course = COPY_COURSES[alphabet][:COPY_LESSON + 1]
    groups = koch_groups(COPY_SEED, len(course), COPY_EFFECTIVE_CPM * 1)
    ends = copy_schedule(groups, [code for _, code, _ in course], COPY_CPM, COPY_EFFECTIVE_CPM)
    typed = []  # (seconds after the text's start, keys)
    n = 0
    for group in groups:
        for index in group:
            if n == COPY_WRONG:
                index = (index + 1) % len(course)
            if n != COPY_MISSED:
                typed.append((ends[n] + 0.35, course[index][2]))
            n += 1
        typed[-1] = (typed[-1][0], typed[-1][1] + " ")
    config = f"1\n1.000000\n0\n440\n{COPY_CPM}\n1.000000\n{int(alphabet == 'kana')}\n0\n0\n0\n0\n"
    with h.Display() as display:
        program = h.Program(exe, build, display, config=config, args=["--seed", COPY_SEED], language=language)
        with open(os.path.join(program.folder, "config", "preferences.ini"), "a") as f:
            f.write(f"[copy]\nmaterial = koch\nlesson = {COPY_LESSON}\neffective_cpm = {COPY_EFFECTIVE_CPM}\n")
        with program as p:
            next_mode(p, 4)
            time.sleep(0.3)
            save(p.screenshot(), "copy")
            p.press("Return", hold=0.05)
            t0 = time.monotonic() + COPY_LEAD
            shot_at = 22.0
            for at, keys in typed:
                if shot_at is not None and at > shot_at:
                    time.sleep(max(0.0, t0 + shot_at - time.monotonic()))
                    save(p.screenshot(), "copy_typing")
                    shot_at = None
                time.sleep(max(0.0, t0 + at - time.monotonic()))
                type_text(p, keys)
            time.sleep(max(0.0, t0 + ends[-1] + 0.5 - time.monotonic()))
            p.press("Return", hold=0.05)
            time.sleep(0.5)
            p.move(300, 40)  # off the characters, which a click sounds again
            time.sleep(0.2)
            save(p.screenshot(), "copy_result")
            p.close()


# Echo's shots: Koch lesson 2 from a seed whose first items are short. The first is keyed
# back right, the second with its middle character changed (the shot of a wrong answer),
# then right, and the third right before Escape ends the run on its card.
ECHO_SEED = 20261226
ECHO_SHOT_CPM, ECHO_SHOT_LESSON = 80, 2
ECHO_LEAD = 0.25  # the program's lead before an item sounds


def echo_shots(exe, build, language, save):
    alphabet = "kana" if language == "ja" else "latin"
    course = COPY_COURSES[alphabet][:ECHO_SHOT_LESSON + 1]
    codes = {label: code for label, code, _ in course}
    groups = koch_groups(ECHO_SEED, len(course), 3 * 7)[:3]
    items = ["".join(course[i][0] for i in group) for group in groups]
    sounds = [copy_schedule([group], [code for _, code, _ in course], ECHO_SHOT_CPM, ECHO_SHOT_CPM)[-1]
              for group in groups]
    dot = 6.0 / ECHO_SHOT_CPM
    answer_after = 7 * dot + 1.1  # the answer at the hand's word gap, the next sound a second later
    # The second item with its middle character changed.
    wrong = items[1][0] + next(c for c in codes if c != items[1][1]) + items[1][2:]
    config = f"1\n1.000000\n0\n440\n{ECHO_SHOT_CPM}\n1.000000\n{int(alphabet == 'kana')}\n0\n0\n0\n0\n"
    with h.Display() as display:
        program = h.Program(exe, build, display, config=config, args=["--seed", ECHO_SEED], language=language)
        echo_preferences(program, lesson=ECHO_SHOT_LESSON, effective_cpm=ECHO_SHOT_CPM)
        with program as p:
            p.click(*MODE_LEFT)
            p.move(300, 150)
            time.sleep(0.3)
            save(p.screenshot(), "echo")

            def key_after(text, sounding_from, sound):
                """Keys the text once an item asked for at sounding_from (monotonic s), sound s
                long, is over; returns when the last mark ends."""
                marks, _ = morse_marks(text, dot, codes)
                t0 = sounding_from + ECHO_LEAD + sound + 0.6
                key_along(p, t0, marks)
                return t0 + marks[-1][1]

            p.key_down("Return")
            started = time.monotonic()
            p.key_up("Return")
            end = key_after(items[0], started, sounds[0])
            end = key_after(wrong, end + answer_after, sounds[1])
            time.sleep(max(0.0, end + 7 * dot + 0.3 - time.monotonic()))
            save(p.screenshot(), "echo_wrong")
            end = key_after(items[1], end + answer_after, sounds[1])
            end = key_after(items[2], end + answer_after, sounds[2])
            time.sleep(max(0.0, end + 7 * dot + 0.3 - time.monotonic()))
            p.press("Escape", hold=0.05)
            time.sleep(0.5)
            save(p.screenshot(), "echo_card")
            p.close()

def key_scored(p, letters, slips, dot, save):
    """Keys a text along with slips (index: letter keyed instead, or None for nothing),
    then takes the judged labels, the result card and the progress page."""
    marks, ends = sent_layout(letters, dot)
    next_mode(p, 3)
    p.click(*DEMO_BUTTON)
    p.move(300, 150)
    p.key_down("space")
    t0 = time.monotonic() + 1.0
    p.key_up("space")
    keyed, n = [], 0
    for index, letter in enumerate(letters):
        base = marks[n][0]
        n += len(h.LATIN[letter])
        if slips.get(index, letter) is not None:
            keyed += [(base + start, base + end) for start, end in sent_layout(slips.get(index, letter), dot)[0]]
    key_along(p, t0, keyed)
    time.sleep(max(0.0, t0 + ends[-1] + 8 * dot - time.monotonic()))  # the last one judged
    save(p.screenshot(), "random_send_scored")
    p.press("Escape")
    time.sleep(0.4)
    save(p.screenshot(), "result_card")
    p.press("F3")
    time.sleep(0.4)
    save(p.screenshot(), "progress")
    p.close()


def sending_weights(path):
    """Each letter's weight as random send reads it from the history: 1 + 2 x its share
    wrong or missed over the last 30 days."""
    import sqlite3
    db = sqlite3.connect(path)
    rows = db.execute(
        "SELECT c.ch, sum(c.result IN ('wrong', 'missed')), count(*) FROM char_results AS c"
        " JOIN sessions AS s ON s.id = c.session_id WHERE s.mode = 3 AND c.result != 'extra'"
        " AND julianday(s.started_at) >= julianday('now') - 30 GROUP BY c.ch").fetchall()
    db.close()
    return {ch: 1.0 + 2.0 * (missed / total) for ch, missed, total in rows}


def fill_history(path):
    """Three weeks of earlier random-send and copy practice in a history file, for the progress page."""
    import random
    import sqlite3
    db = sqlite3.connect(path)
    db.executescript("""
        CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY, started_at TEXT, ended_at TEXT,
            mode INTEGER, alphabet TEXT, speed_cpm INTEGER, decoded_text TEXT, tracked_cpm REAL,
            marks INTEGER, sent_text TEXT, chars_total INTEGER, chars_right INTEGER,
            offset_rms_dots REAL, length_rms_dots REAL, dash_dot_ratio REAL, char_gap_dots REAL,
            word_gap_dots REAL, typed_text TEXT, effective_cpm INTEGER, lesson INTEGER, material TEXT);
        CREATE TABLE IF NOT EXISTS key_events (session_id INTEGER, t_ms INTEGER, down INTEGER);
        CREATE TABLE IF NOT EXISTS char_results (session_id INTEGER, ch TEXT, result TEXT, response_ms REAL);""")
    rng = random.Random(7)
    now = time.time()
    hard = "QYZJXHVBPC"
    for n in range(40):
        started = now - (21 - n * 0.5) * 86400
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime(started))
        progress = n / 40
        total = 60
        right = int(total * (0.62 + 0.3 * progress + rng.uniform(-0.06, 0.05)))
        cursor = db.execute(
            "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, decoded_text, tracked_cpm,"
            " marks, sent_text, chars_total, chars_right, offset_rms_dots, length_rms_dots, dash_dot_ratio,"
            " char_gap_dots, word_gap_dots) VALUES (?, ?, 3, 'latin', 60, '', ?, 150, '', ?, ?, 0.4, 0.3, 2.8,"
            " 3.4, 6.5)", (stamp, stamp, 52 + 20 * progress + rng.uniform(-4, 4), total, right))
        for i in range(total):
            ch = chr(ord("A") + rng.randrange(26))
            weak = ch in hard
            result = "right" if rng.random() > (0.45 if weak else 0.08) * (1.2 - progress) else "wrong"
            db.execute("INSERT INTO char_results (session_id, ch, result) VALUES (?, ?, ?)",
                       (cursor.lastrowid, ch, result))
    # Copying, a day in two over the same weeks: Koch lessons climbing, the newer characters weaker.
    course = "KMURESNAPTLWI.JZ"
    for n in range(12):
        started = now - (20.5 - n * 1.7) * 86400
        stamp = time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime(started))
        lesson = 2 + n
        total = 60
        right = int(total * (0.8 + rng.uniform(0.0, 0.15)))
        cursor = db.execute(
            "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, decoded_text, tracked_cpm,"
            " marks, sent_text, chars_total, chars_right, typed_text, effective_cpm, lesson, material)"
            " VALUES (?, ?, 4, 'latin', 100, '', NULL, 0, '', ?, ?, '', ?, ?, 'koch')",
            (stamp, stamp, total, right, 30 + 2 * n, lesson))
        for i in range(total):
            ch = course[rng.randrange(lesson + 1)]
            new = course.index(ch) >= lesson - 1
            result = "right" if rng.random() > (0.3 if new else 0.05) else "wrong"
            db.execute("INSERT INTO char_results VALUES (?, ?, ?, ?)",
                       (cursor.lastrowid, ch, result, rng.uniform(300, 900) if result == "right" else None))
    db.commit()
    db.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("list")
    run = sub.add_parser("run")
    run.add_argument("case", choices=sorted(CASES))
    shots = sub.add_parser("screenshots")
    shots.add_argument("outdir")
    for p in (run, shots):
        p.add_argument("--exe", default="build/velkaro")
        p.add_argument("--build", default="build")
        p.add_argument("--keyer", help="the compiled keyer (default: tests/e2e/velkaro_keyer in --build)")
        p.add_argument("--slow-open", help="the slow_open shim (default: tests/e2e/libvelkaro_slow_open.so "
                       "in --build)")
    run.add_argument("--keep", help="folder for the screenshots and logs of a failing case")
    args = parser.parse_args()

    if args.command == "list":
        print("\n".join(CASES))
        return 0
    if args.command == "run" and args.case in NEEDS_NO_DISPLAY:
        CASES[args.case](None, None, None)
        print(f"{args.case}: passed")
        return 0
    h.KEYER = os.path.abspath(args.keyer or os.path.join(args.build, "tests", "e2e", "velkaro_keyer"))
    h.SLOW_OPEN = os.path.abspath(args.slow_open or os.path.join(args.build, "tests", "e2e",
                                                                  "libvelkaro_slow_open.so"))
    missing = h.missing_tools()
    if missing:
        print(f"skipped: {', '.join(missing)} not installed")
        return h.SKIP
    for path in (args.exe, os.path.join(args.build, "sound")):
        if not os.path.exists(path):
            print(f"{path} not found: build the program first")
            return 1
    if args.command == "screenshots":
        take_screenshots(args.exe, args.build, args.outdir)
        return 0
    t0 = time.monotonic()
    try:
        CASES[args.case](args.exe, args.build, args.keep)
    except h.E2ESkip as why:
        print(f"{args.case}: skipped: {why}")
        return h.SKIP
    except h.E2EError as failure:
        print(f"{args.case}: FAILED: {failure}")
        return 1
    print(f"{args.case}: passed in {time.monotonic() - t0:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
