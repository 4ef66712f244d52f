#!/usr/bin/env python3
"""The demo's Morse against a plain file of Morse through the same sound server: one
private PulseAudio server with a null sink, recorded from its monitor with parec (the e2e
suite's PulseServer), under whatever load the machine has. Tells what the server does to
a tone from what the program does.

    servertiming.py --exe build/velkaro [--exe other/velkaro ...] [--rounds 4]

Each round records, at 60 and then 300 characters a minute, one text of each program's
demo (random send with the demo on, as the e2e case demo_timing plays it; resource/ and
sound/ are taken from beside the program) and one plain WAV played with paplay at the
side tone's stream length: SDL asks PulseAudio for one 128-frame buffer (2.9 ms), paplay
--latency-msec=3. The WAV is a random text of the same dots and gaps, a 440 Hz sine with
the mixer's 4 ms ramps, dots at half of full scale and dashes a tenth quieter, so each
mark recorded tells by its level which it was.

Prints for each source and speed: recordings, whole marks and gaps measured, how many are
more than 2.5 ms off the nearest length Morse allows, the marks read longer than allowed
(see harness.morse_errors), for the file how many of all its whole marks were really
longer than their own length, and the dropouts; then the lengths of the file's marks that
read as the other length (a dash cut short by the server reads as a long dot)."""
import argparse
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness as h  # noqa: E402
import e2e  # noqa: E402

SPEEDS = ((60, 9.0), (300, 4.0))  # chars/min and seconds recorded, as demo_timing
OFF_MS = 2.5
RAMP = 176  # the mixer's ramp, samples
DOT_LEVEL, DASH_LEVEL = 0.5, 0.45
PAPLAY_LATENCY = "--latency-msec=3"


def morse_wav(path, cpm, seconds, seed):
    """A random text in groups of five letters from a second in, as far as it fits."""
    rate, dot = h.AUDIO_RATE, 6000.0 / cpm
    rng = random.Random(seed)
    letters = [c for c in h.LATIN if "A" <= c <= "Z"]
    samples = [0.0] * int(seconds * rate)
    t, end = 1000.0, seconds * 1000.0 - 20 * dot
    while t < end:
        for _ in range(5):
            for element in h.LATIN[rng.choice(letters)]:
                length = dot if element == "." else 3 * dot
                add_tone(samples, t, length, DOT_LEVEL if element == "." else DASH_LEVEL)
                t += length + dot
            t += 2 * dot
        t += 4 * dot
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack(f"<{len(samples)}h", *(round(x * 32767) for x in samples)))


def add_tone(samples, start_ms, length_ms, level):
    """A sine from start_ms for length_ms, its raised-cosine ramps centred on both edges."""
    first = round(start_ms * h.AUDIO_RATE / 1000)
    n = round(length_ms * h.AUDIO_RATE / 1000)
    for i in range(-RAMP // 2, n + RAMP // 2):
        into = min(i + RAMP // 2, n + RAMP // 2 - i)
        gain = 0.5 - 0.5 * math.cos(math.pi * min(into, RAMP) / RAMP)
        if 0 <= first + i < len(samples):
            samples[first + i] = level * gain * math.sin(2 * math.pi * 440 * i / h.AUDIO_RATE)


def by_level(samples, dot_ms):
    """Every whole mark of the file told by its level: how many there are, those read as the
    other length (their lengths, ms), and how many are longer than their own length by more
    than OFF_MS."""
    edges = h.sine_edge_times(samples, 440)
    marks, misread, longer = 0, [], 0
    for (t0, rising), (t1, _) in zip(edges, edges[1:]):
        length = (t1 - t0) * 1000.0 / h.AUDIO_RATE
        inside = samples[int(t0) + RAMP:int(t1) - RAMP]
        if not rising or not inside or length < dot_ms / 2:
            continue
        dots = 1 if max(map(abs, inside)) > (DOT_LEVEL + DASH_LEVEL) / 2 * 32767 else 3
        marks += 1
        if dots != min((1, 3), key=lambda n: abs(length - n * dot_ms)):
            misread.append(round(length, 1))
        longer += length - dots * dot_ms > OFF_MS
    return marks, misread, longer


def play_file(pulse, cpm, seconds, seed):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "morse.wav")
        morse_wav(path, cpm, seconds, seed)
        pulse.start_recording()
        subprocess.run(["paplay", PAPLAY_LATENCY, path], env=pulse._own_env(), check=True,
                       preexec_fn=h.raise_priority, stdin=subprocess.DEVNULL)
        return pulse.stop_recording()


class Tally:
    def __init__(self):
        self.recordings = self.marks = self.gaps = self.off = self.read_longer = self.dropouts = 0
        self.told = None  # the file's marks told by level: [marks, misread lengths, really longer]

    def add(self, marks, gaps, dot_ms):
        mark_err, gap_err, dropouts = h.morse_errors(marks, gaps, dot_ms)
        self.recordings += 1
        self.marks += len(mark_err)
        self.gaps += len(gap_err)
        self.off += sum(abs(e) > OFF_MS for e in mark_err + gap_err)
        self.read_longer += sum(e > OFF_MS for e in mark_err)
        self.dropouts += dropouts

    def tell(self, samples, dot_ms):
        marks, misread, longer = by_level(samples, dot_ms)
        self.told = self.told or [0, [], 0]
        self.told[0] += marks
        self.told[1] += misread
        self.told[2] += longer

    def row(self, name, cpm):
        really = "" if self.told is None else f"{self.told[2]} of {self.told[0]}"
        return (f"{name:<28} {cpm:>4} {self.recordings:>5} {self.marks:>6} {self.gaps:>5} "
                f"{self.off:>4} of {self.marks + self.gaps:<5} {self.read_longer:>11} {really:>15} {self.dropouts:>9}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", action="append", required=True)
    ap.add_argument("--rounds", type=int, default=4)
    a = ap.parse_args()
    tallies = {}
    with h.Display() as display, h.PulseServer() as pulse:
        for n in range(a.rounds):
            for cpm, seconds in SPEEDS:
                dot_ms = 6000.0 / cpm
                for exe in a.exe:
                    marks, gaps = e2e.record_demo(exe, os.path.dirname(os.path.abspath(exe)), None,
                                                  display, pulse, cpm, seconds)
                    tallies.setdefault((exe, cpm), Tally()).add(marks, gaps, dot_ms)
                samples = play_file(pulse, cpm, seconds, seed=n)
                tally = tallies.setdefault(("paplay " + PAPLAY_LATENCY, cpm), Tally())
                tally.add(*h.sine_edges(samples, 440), dot_ms)
                tally.tell(samples, dot_ms)
            print(f"round {n + 1} of {a.rounds}; load average {os.getloadavg()[0]:.1f}", file=sys.stderr)
    print(f"{'source':<28} {'cpm':>4} {'recs':>5} {'marks':>6} {'gaps':>5} {'off > 2.5 ms':>12} "
          f"{'read longer':>11} {'really longer':>15} {'dropouts':>9}")
    for (name, cpm), tally in sorted(tallies.items(), key=lambda item: (item[0][1], item[0][0])):
        print(tally.row(name, cpm))
    for (name, cpm), tally in sorted(tallies.items()):
        if tally.told:
            print(f"{name} at {cpm}: marks read as the other length, ms: {sorted(tally.told[1])}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
