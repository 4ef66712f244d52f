#!/usr/bin/env python3
"""The demo's Morse as it sounds: plays a random text with the demo on in a running Velkaro
(random send chosen with the mode arrow, demo and play pressed through XTEST), records the
PulseAudio null sink's monitor in real time with parec, and measures every whole mark and
gap against the nearest length the code allows: marks of 1 or 3 dots, gaps of 1, 3 or 7.

    demotiming.py --pid PID --cpm N [--seconds S] [--device null.monitor]

The program must sound a sine (waveform 0): its envelope is read sample by sample from the
tone and its derivative, and a mark's edges are where the envelope crosses half its peak
(the mixer's raised-cosine ramps are symmetric about that level, so a span of n samples
reads as n). Prints one line: cpm, dot ms, marks, gaps, worst error, how many were within
2 ms of how many, and the dropouts (pieces under half a dot: a starved sound server, left
out of the figures with their neighbours)."""
import argparse
import array
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402  (the e2e suite's sine edges and Morse lengths)
from e2e import DEMO_BUTTON, MODE_RIGHT  # noqa: E402  (the board's places)



def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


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
    marks, gaps = harness.sine_edges(data, a.hz)
    if not marks:
        print(f"{a.cpm} {dot_ms:.1f} no-tone")
        return 1
    mark_err, gap_err, dropouts = harness.morse_errors(marks, gaps, dot_ms)
    errs = mark_err + gap_err
    worst = max((abs(e) for e in errs), default=float("nan"))
    within = sum(abs(e) <= 2.0 for e in errs)
    print(f"{a.cpm} {dot_ms:.1f} {len(mark_err)} {len(gap_err)} {worst:.2f} {within} {len(errs)} {dropouts}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
