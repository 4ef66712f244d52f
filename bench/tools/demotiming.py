#!/usr/bin/env python3
"""The demo's Morse as it sounds: plays a random text with the demo on in a running Velkaro
(random send chosen with the mode arrow, demo and play pressed through XTEST), records the
PulseAudio null sink's monitor in real time with parec, and measures every whole mark and
gap against the nearest length the code allows: marks of 1 or 3 dots, gaps of 1, 3 or 7.

    demotiming.py --pid PID --cpm N [--seconds S] [--device null.monitor]

The program must sound a sine (waveform 0): its envelope is read sample by sample from the
tone and its derivative, and a mark's edges are where the envelope crosses half its peak
(the mixer's raised-cosine ramps are symmetric about that level, so a span of n samples
reads as n). Prints one line: cpm, dot ms, marks, gaps, worst error and how many were
within 2 ms."""
import argparse
import array
import math
import subprocess
import sys
import tempfile
import time

RATE = 44100
MODE_RIGHT = (780, 46)  # window pixels of the mode row's right arrow
DEMO_BUTTON = (666, 130)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def envelope(samples, hz):
    """Amplitude of a sine at each sample: sqrt(x^2 + (x'/w)^2), x' by central difference."""
    k = 2 * math.sin(2 * math.pi * hz / RATE)
    env = [0.0] * len(samples)
    for i in range(1, len(samples) - 1):
        d = (samples[i + 1] - samples[i - 1]) / k
        env[i] = math.hypot(samples[i], d)
    return env


def crossings(env, level):
    """Sub-sample times (in samples) where the envelope rises above / falls below level."""
    edges = []
    above = env[0] >= level
    for i in range(1, len(env)):
        now = env[i] >= level
        if now != above:
            a, b = env[i - 1], env[i]
            frac = (level - a) / (b - a) if b != a else 0.0
            edges.append((i - 1 + frac, now))
            above = now
    return edges


def measure(samples, hz, dot_ms):
    env = envelope(samples, hz)
    peak = sorted(env)[int(len(env) * 0.999)] if env else 0.0
    if peak < 1000:
        return None
    edges = crossings(env, peak / 2)
    # Whole marks only: from a rise to the next fall; gaps between a fall and the next rise.
    while edges and not edges[0][1]:
        edges.pop(0)
    marks, gaps = [], []
    for i in range(0, len(edges) - 1):
        t0, rising = edges[i]
        t1 = edges[i + 1][0]
        length = (t1 - t0) * 1000.0 / RATE
        (marks if rising else gaps).append(length)

    def errors(lengths, allowed):
        return [min((x - n * dot_ms for n in allowed), key=abs) for x in lengths]

    mark_err = errors(marks, (1, 3))
    # A gap longer than a word space is the text's end or a pause: not part of the code.
    gap_err = errors([g for g in gaps if g < 9 * dot_ms], (1, 3, 7))
    return marks, gaps, mark_err, gap_err


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--cpm", type=int, required=True)
    ap.add_argument("--hz", type=float, default=440.0)
    ap.add_argument("--seconds", type=float, default=12.0)
    ap.add_argument("--device", default="null.monitor")
    ap.add_argument("--keep", help="also write the recording (s16le mono 44.1 kHz) here")
    a = ap.parse_args()
    dot_ms = 6000.0 / a.cpm

    wid = ""
    for _ in range(100):
        wid = xdotool("search", "--onlyvisible", "--pid", a.pid).split()
        if wid:
            wid = wid[0]
            break
        time.sleep(0.1)
    if not wid:
        sys.exit("demotiming: window not found")
    xdotool("windowfocus", "--sync", wid)
    time.sleep(0.3)
    for _ in range(3):
        xdotool("mousemove", "--window", wid, *MODE_RIGHT, "click", "1")
        time.sleep(0.15)
    xdotool("mousemove", "--window", wid, *DEMO_BUTTON, "click", "1")
    xdotool("mousemove", "--window", wid, 300, 150)
    time.sleep(0.3)

    with tempfile.NamedTemporaryFile(suffix=".raw") as raw:
        rec = subprocess.Popen(["parec", "-d", a.device, "--format=s16le", "--rate=44100",
                                "--channels=1", "--latency-msec=10", raw.name])
        time.sleep(0.5)
        xdotool("key", "space")
        time.sleep(a.seconds)
        rec.terminate()
        rec.wait()
        data = array.array("h")
        with open(raw.name, "rb") as f:
            data.frombytes(f.read())
        if a.keep:
            with open(a.keep, "wb") as f:
                data.tofile(f)
    result = measure(data, a.hz, dot_ms)
    if result is None:
        print(f"{a.cpm} {dot_ms:.1f} no-tone")
        return 1
    marks, gaps, mark_err, gap_err = result
    errs = mark_err + gap_err
    worst = max((abs(e) for e in errs), default=float("nan"))
    within = sum(abs(e) <= 2.0 for e in errs)
    print(f"{a.cpm} {dot_ms:.1f} {len(mark_err)} {len(gap_err)} {worst:.2f} {within} {len(errs)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
