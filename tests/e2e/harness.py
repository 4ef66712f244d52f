# Runs the built program the way a user meets it: a real X window on its own Xvfb
# display, found and focused with xdotool, keys and clicks through XTEST, screenshots
# through ImageMagick's import, and the sound as SDL's disk audio driver writes it.
import ctypes
import ctypes.util
import math
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import time

TITLE = "Velkaro Ver1.0"
WIDTH, HEIGHT = 800, 600

# The SDL kit asks for 32-bit float mono at 44.1 kHz, which the disk driver takes as it
# is and writes, frame after frame, to SDL_DISKAUDIOFILE. Samples are read back on the
# 16-bit scale (full scale 32767) so levels read the same whatever the format.
AUDIO_RATE = 44100
AUDIO_CHANNELS = 1
AUDIO_SAMPLE_FORMAT = "f"
AUDIO_SCALE = 32767.0 if AUDIO_SAMPLE_FORMAT == "f" else 1.0

TOOLS = ("Xvfb", "xdotool", "import")
KEYER = None  # the compiled keyer (keyer.cpp), set by e2e.py from --keyer
SLOW_OPEN = None  # the shim that holds back an opening (slow_open.c), set by e2e.py from --slow-open
SKIP = 77


class E2EError(AssertionError):
    pass


class E2ESkip(Exception):
    """The machine cannot run the case meaningfully (said why); not a fault of the program."""


# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer print when they find
# a fault (the sanitizer tree's program). Their other lines (warnings, the list of
# suppressions used) are no fault.
SANITIZER_FAULT = re.compile(r"^==\d+==ERROR: \w+Sanitizer|^SUMMARY: \w+Sanitizer|: runtime error: ",
                             re.MULTILINE)


def sanitizer_report(stderr):
    """The sanitizer report in a run's stderr, from its first line; empty when there is none."""
    found = SANITIZER_FAULT.search(stderr)
    if not found:
        return ""
    return stderr[stderr.rfind("\n", 0, found.start()) + 1:]


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


def wait_for(probe, timeout, interval=0.05, what="condition", until=bool):
    """Polls probe until until(its value) holds; that value is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if until(value):
            return value
        if time.monotonic() > deadline:
            raise E2EError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def program_processes(exe, folder):
    """The processes (pids) running the executable `exe` in the working folder `folder`."""
    exe, folder = os.path.realpath(exe), os.path.realpath(folder)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe") == exe and os.readlink(f"/proc/{entry}/cwd") == folder:
                found.append(int(entry))
        except OSError:  # gone meanwhile, or not ours to look at
            continue
    return found


def cpu_seconds(pid):
    """User and system time the process (all its threads) has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stop_process(proc, grace=5.0):
    """Ends one process we started: SIGTERM, then SIGKILL if it does not go."""
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(grace)


def raise_priority():
    """Runs the program (and its X server) ahead of other work on the machine where that is
    allowed (as root, as in CI): its tones last as many frames as it draws, and a
    compiler next door should not stretch them."""
    try:
        os.nice(-10)
    except OSError:
        pass


# ---- the X display -------------------------------------------------------------


class Display:
    """An Xvfb server on a free display number (picked by Xvfb itself via -displayfd)."""

    def __init__(self, screen="1024x768x24"):
        self.screen = screen
        self.proc = None
        self.name = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, preexec_fn=raise_priority,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(left, 0))
                if not ready:
                    raise E2EError("Xvfb did not report a display number")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise E2EError("Xvfb exited before it was ready")
                number += chunk
            self.name = ":" + number.decode().strip()
        except BaseException:
            stop_process(self.proc)
            raise
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)
        return self

    def __exit__(self, *exc):
        stop_process(self.proc)
        return False

    def stop_server(self, sig=signal.SIGKILL):
        """Ends the X server under its clients: SIGKILL as in a crash, SIGTERM as at logout."""
        self.proc.send_signal(sig)
        self.proc.wait(10)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def xdotool(self, *args, timeout=20):
        out = subprocess.run(["xdotool", *map(str, args)], env=self.env(), timeout=timeout,
                             stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if out.returncode != 0:
            raise E2EError(f"xdotool {' '.join(map(str, args))} failed: {out.stderr.strip()}")
        return out.stdout

    def client(self):
        return XClient(self.name)


class XClient:
    """A connection to the display that types and clicks through XTEST, as xdotool does,
    but in-process: an xdotool run costs a connection set-up, which under load takes
    long enough to blur the timing of a held key."""

    def __init__(self, display_name):
        x11_path, xtst_path = ctypes.util.find_library("X11"), ctypes.util.find_library("Xtst")
        if not x11_path or not xtst_path:
            raise E2EError("libX11 or libXtst not found (they come with xdotool)")
        x11, xtst = ctypes.CDLL(x11_path), ctypes.CDLL(xtst_path)
        vp, ul, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
        x11.XOpenDisplay.restype = vp
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [vp]
        x11.XFlush.argtypes = [vp]
        x11.XSync.argtypes = [vp, c_int]
        x11.XInternAtom.restype = ul
        x11.XInternAtom.argtypes = [vp, ctypes.c_char_p, c_int]
        x11.XStringToKeysym.restype = ul
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [vp, ul]
        x11.XDefaultRootWindow.restype = ul
        x11.XDefaultRootWindow.argtypes = [vp]
        x11.XTranslateCoordinates.argtypes = [vp, ul, ul, c_int, c_int, ctypes.POINTER(c_int),
                                              ctypes.POINTER(c_int), ctypes.POINTER(ul)]
        x11.XSendEvent.argtypes = [vp, ul, c_int, ctypes.c_long, vp]
        xtst.XTestFakeKeyEvent.argtypes = [vp, ctypes.c_uint, c_int, ul]
        xtst.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, c_int, ul]
        xtst.XTestFakeMotionEvent.argtypes = [vp, c_int, c_int, c_int, ul]
        self.x11, self.xtst = x11, xtst
        self.dpy = x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise E2EError(f"cannot open display {display_name}")

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def key(self, name, down):
        """name is an X keysym name: z, space, F5, Up, KP_Add, Prior, Home..."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        if not code:
            raise E2EError(f"no key for {name}")
        self.xtst.XTestFakeKeyEvent(self.dpy, code, int(down), 0)
        self.x11.XSync(self.dpy, 0)

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, number, int(down), 0)
        self.x11.XSync(self.dpy, 0)

    def move(self, window, x, y):
        """Puts the pointer at (x, y) inside the window."""
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        root = self.x11.XDefaultRootWindow(self.dpy)
        self.x11.XTranslateCoordinates(self.dpy, window, root, x, y, ctypes.byref(rx),
                                       ctypes.byref(ry), ctypes.byref(child))
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, rx.value, ry.value, 0)
        self.x11.XSync(self.dpy, 0)

    def destroy_window(self, window):
        """Destroys the window as another program may, leaving its owner connected."""
        self.x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XDestroyWindow(self.dpy, window)
        self.x11.XSync(self.dpy, 0)

    def request_close(self, window):
        """Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW)."""

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                        ("pad", ctypes.c_long * 12)]  # an XEvent is 24 longs

        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.send_event = 1
        event.display = self.dpy
        event.window = window
        event.message_type = self.x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = self.x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        ok = self.x11.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x11.XSync(self.dpy, 0)
        return bool(ok)


# ---- pictures -------------------------------------------------------------------


class Image:
    """An RGB picture read from a binary PPM (what `import ... ppm:` writes)."""

    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            data = f.read()
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise E2EError(f"{path}: not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:pos + 1 + self.width * self.height * 3]
        if len(self.pixels) != self.width * self.height * 3:
            raise E2EError(f"{path}: truncated picture")

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, x0, y0, x1, y1):
        """The bytes of the rectangle x0..x1-1, y0..y1-1, for comparing two pictures."""
        return b"".join(self.pixels[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
                        for y in range(y0, y1))

    def row_runs(self, y, x0, x1, test):
        """Runs [start, end) of consecutive x in x0..x1-1 on row y whose pixel passes test."""
        runs, start = [], None
        for x in range(x0, x1):
            if test(self.pixel(x, y)):
                if start is None:
                    start = x
            elif start is not None:
                runs.append((start, x))
                start = None
        if start is not None:
            runs.append((start, x1))
        return runs

    def save_png(self, path, colours=None):
        args = ["convert", self.path]
        if colours:
            args += ["-colors", str(colours), "PNG8:" + path]
        else:
            args.append(path)
        subprocess.run(args, check=True, timeout=60)


def mean(data):
    return sum(data) / max(len(data), 1)


def brightness(rgb):
    return sum(rgb) / 3


def is_black(rgb):
    return max(rgb) < 40


# ---- sound ----------------------------------------------------------------------


def read_audio(path, start_frame=0, end_frame=None):
    """Mono samples (first channel) of the raw file the disk audio driver wrote."""
    with open(path, "rb") as f:
        data = f.read()
    frame_bytes = struct.calcsize(AUDIO_SAMPLE_FORMAT) * AUDIO_CHANNELS
    frames = len(data) // frame_bytes
    end_frame = frames if end_frame is None else min(end_frame, frames)
    count = max(end_frame - start_frame, 0) * AUDIO_CHANNELS
    values = struct.unpack_from(f"={count}{AUDIO_SAMPLE_FORMAT}", data, start_frame * frame_bytes)
    return [v * AUDIO_SCALE for v in values[::AUDIO_CHANNELS]]


def audio_frames(path):
    try:
        size = os.path.getsize(path)
    except OSError:
        return 0
    return size // (struct.calcsize(AUDIO_SAMPLE_FORMAT) * AUDIO_CHANNELS)


def tone_segments(samples, rate=AUDIO_RATE, window_ms=5, bridge_ms=12, threshold=None):
    """Stretches of sound, as (first, end) sample indices.

    The envelope is the peak level over short windows; a tone is where it exceeds a
    tenth of the loudest peak (or `threshold`), and dips shorter than bridge_ms (a
    low tone's zero crossings, a fade) do not split it."""
    if not samples:
        return []
    window = max(int(rate * window_ms / 1000), 1)
    peak = max(abs(s) for s in samples)
    if threshold is None:
        threshold = max(peak / 10, 300)
    on = []
    for i in range(0, len(samples), window):
        chunk = samples[i:i + window]
        on.append(max(max(chunk), -min(chunk)) > threshold)
    segments, start = [], None
    for k, loud in enumerate(on + [False]):
        if loud and start is None:
            start = k
        elif not loud and start is not None:
            segments.append([start * window, min(k * window, len(samples))])
            start = None
    bridge = rate * bridge_ms / 1000
    merged = []
    for seg in segments:
        if merged and seg[0] - merged[-1][1] <= bridge:
            merged[-1][1] = seg[1]
        else:
            merged.append(seg)
    return [tuple(s) for s in merged]


def frequency(samples, rate=AUDIO_RATE):
    """Frequency in Hz by counting rising zero crossings (with a little hysteresis)."""
    peak = max((abs(s) for s in samples), default=0)
    if peak == 0:
        return 0.0
    hysteresis = peak * 0.1
    rising, armed = [], False
    for i, s in enumerate(samples):
        if s < -hysteresis:
            armed = True
        elif s > hysteresis and armed:
            rising.append(i)
            armed = False
    if len(rising) < 2:
        return 0.0
    return (len(rising) - 1) * rate / (rising[-1] - rising[0])


# ---- Morse timing ------------------------------------------------------------------

LATIN = {
    "A": ".-", "B": "-...", "C": "-.-.", "D": "-..", "E": ".", "F": "..-.", "G": "--.",
    "H": "....", "I": "..", "J": ".---", "K": "-.-", "L": ".-..", "M": "--", "N": "-.",
    "O": "---", "P": ".--.", "Q": "--.-", "R": ".-.", "S": "...", "T": "-", "U": "..-",
    "V": "...-", "W": ".--", "X": "-..-", "Y": "-.--", "Z": "--..",
}
LATIN_BY_CODE = {code: letter for letter, code in LATIN.items()}


class Mt19937:
    """The 32-bit Mersenne Twister as C++'s std::mt19937 defines it, seeded the same way."""

    def __init__(self, seed):
        self.state = [seed & 0xFFFFFFFF]
        for i in range(1, 624):
            prev = self.state[-1]
            self.state.append((1812433253 * (prev ^ (prev >> 30)) + i) & 0xFFFFFFFF)
        self.index = 624

    def __call__(self):
        if self.index >= 624:
            s = self.state
            for i in range(624):
                y = (s[i] & 0x80000000) | (s[(i + 1) % 624] & 0x7FFFFFFF)
                s[i] = s[(i + 397) % 624] ^ (y >> 1) ^ (0x9908B0DF if y & 1 else 0)
            self.index = 0
        y = self.state[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF


def seeded_letters(seed, count, weights=None):
    """The first `count` characters of the texts the program sends after --seed `seed` with
    Latin letters only: each a 32-bit draw below the largest multiple of 26, taken mod 26.
    With `weights` (letter: weight, as the program reads them from its history) not all 1,
    each draw is instead placed along the letters' summed weights, as drill/Weights does."""
    engine, letters = Mt19937(seed), []
    alphabet = [chr(ord("A") + i) for i in range(26)]
    shares = [(weights or {}).get(letter, 1.0) for letter in alphabet]
    limit = 2**32 - 2**32 % 26
    while len(letters) < count:
        x = engine()
        if all(share == 1.0 for share in shares):
            if x < limit:
                letters.append(alphabet[x % 26])
            continue
        total = 0.0
        for share in shares:
            total += share
        at, reached, chosen = (x + 0.5) / 4294967296.0 * total, 0.0, 25
        for i in range(25):
            reached += shares[i]
            if at < reached:
                chosen = i
                break
        letters.append(alphabet[chosen])
    return "".join(letters)


def fit_unit(on_ms, off_ms, low=50.0, high=200.0, max_skew=40.0):
    """The Morse unit (ms) that best explains the marks (1 or 3 units) and the spaces
    (1, 3 or 7 units), searched within low..high, together with the skew: how much
    longer every mark sounds, and every space is shorter, than its units (the coarse
    envelope of tone_segments and the fades lengthen marks a little; so does the disk
    driver's loose clock). Returns (unit, skew, residuals): each mark's and then each
    space's distance from its nearest length, in units, positive when longer. The fit
    caps each error, so that a duration stretched by a stall does not pull the unit."""
    def residuals(unit, skew):
        res = [min((d - skew - k * unit for k in (1, 3)), key=abs) / unit for d in on_ms]
        return res + [min((d + skew - k * unit for k in (1, 3, 7)), key=abs) / unit for d in off_ms]

    best = None
    unit = low
    while unit <= high:
        skew = 0.0
        while skew <= max_skew:
            score = sum(min(abs(r), 0.5) ** 2 for r in residuals(unit, skew))
            if best is None or score < best[0]:
                best = (score, unit, skew)
            skew += 2.0
        unit += 0.5
    return best[1], best[2], residuals(best[1], best[2])


def nearest_units(duration, unit, choices):
    return min(choices, key=lambda k: abs(duration - k * unit))


class ProgramExit(E2EError):
    pass


# ---- a sound server that plays in real time -------------------------------------------


class PulseServer:
    """A private PulseAudio server with one null sink, which plays in real time (unlike
    the disk driver, whose clock runs loose), and a recorder of the sink's monitor."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="velkaro-pulse-")
        self.socket = os.path.join(self.tmp, "pulse.sock")
        self.proc = None

    def env(self):
        return dict(PULSE_SERVER=f"unix:{self.socket}", SDL_AUDIODRIVER="pulseaudio")

    def _own_env(self):
        run = os.path.join(self.tmp, "run")
        os.makedirs(run, mode=0o700, exist_ok=True)
        env = dict(os.environ, HOME=self.tmp, XDG_RUNTIME_DIR=run, XDG_CONFIG_HOME=self.tmp)
        env.update(self.env())
        return env

    def __enter__(self):
        # scripts/setup.sh leaves pulseaudio out where it would displace the desktop's own
        # sound server (PipeWire's pipewire-pulse): then the cases that record skip.
        absent = [tool for tool in ("pulseaudio", "parec", "pactl") if not shutil.which(tool)]
        if absent:
            raise E2ESkip(f"{' and '.join(absent)} not installed, so no private sound server to "
                          "record from (scripts/setup.sh leaves pulseaudio out where installing "
                          "it would remove another sound server)")
        self.log = open(os.path.join(self.tmp, "pulse.log"), "wb")
        self.proc = subprocess.Popen(
            # Real-time scheduling where allowed (as root): the short streams of a side tone
            # underrun on a busy machine otherwise, and the dropouts would hide the timing.
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--realtime=yes", "--high-priority=yes",
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "-L", "module-null-sink sink_name=null"],
            env=self._own_env(), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 15
        while not os.path.exists(self.socket):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise E2EError("the private PulseAudio server did not start")
            time.sleep(0.05)
        subprocess.run(["pactl", "set-default-sink", "null"], env=self._own_env(), check=False,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=15)
        return self

    def __exit__(self, *exc):
        stop_process(self.proc)
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def start_recording(self):
        """Records the null sink's monitor (16-bit mono at AUDIO_RATE) until stop_recording."""
        self.raw = os.path.join(self.tmp, "record.raw")
        self.recorder = subprocess.Popen(
            ["parec", "-d", "null.monitor", "--format=s16le", f"--rate={AUDIO_RATE}",
             "--channels=1", "--latency-msec=10", self.raw],
            env=self._own_env(), stdin=subprocess.DEVNULL)

    def stop_recording(self):
        stop_process(self.recorder)
        with open(self.raw, "rb") as f:
            data = f.read()
        return list(struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2]))


def sine_edge_times(samples, hz, rate=AUDIO_RATE):
    """The edges of a sine tone, (sample position, rising) each, to a fraction of a sample,
    from the first rising one: the envelope is sqrt(x^2 + (x'/w)^2) at every sample (x' by
    central difference), and an edge is where it crosses half its peak, the middle of the
    mixer's symmetric ramps, so a span of n samples reads as n."""
    k = 2 * math.sin(2 * math.pi * hz / rate)
    env = [0.0] * len(samples)
    for i in range(1, len(samples) - 1):
        env[i] = math.hypot(samples[i], (samples[i + 1] - samples[i - 1]) / k)
    if not env:
        return []
    peak = sorted(env)[int(len(env) * 0.999)]
    if peak < 1000:
        return []
    level = peak / 2
    edges, above = [], env[0] >= level
    for i in range(1, len(env)):
        now = env[i] >= level
        if now != above:
            a, b = env[i - 1], env[i]
            edges.append((i - 1 + (level - a) / (b - a), now))
            above = now
    while edges and not edges[0][1]:
        edges.pop(0)
    return edges


def sine_edges(samples, hz, rate=AUDIO_RATE):
    """Marks and gaps of a sine tone, in ms (see sine_edge_times). Only whole marks, and the
    gaps between them, are returned."""
    marks, gaps = [], []
    edges = sine_edge_times(samples, hz, rate)
    for (t0, rising), (t1, _) in zip(edges, edges[1:]):
        (marks if rising else gaps).append((t1 - t0) * 1000.0 / rate)
    return marks, gaps


def morse_errors(marks, gaps, dot_ms):
    """Each mark's and gap's distance (ms) from the nearest length Morse allows: marks of
    1 or 3 dots, gaps of 1, 3 or 7; longer gaps (a pause, the text's end) are left out.
    A sound server starved by a busy machine breaks a stretch into pieces shorter than half
    a dot: those, and the marks and gaps beside them, are not the program's timing and are
    left out too; their count is returned third."""
    def nearest(x, allowed):
        return min((x - n * dot_ms for n in allowed), key=abs)
    pieces = [p for pair in zip(marks, gaps + [None]) for p in pair if p is not None]
    broken = [p < dot_ms / 2 for p in pieces]
    clean = [not any(broken[max(i - 1, 0):i + 2]) for i in range(len(pieces))]
    mark_err = [nearest(p, (1, 3)) for i, p in enumerate(pieces) if i % 2 == 0 and clean[i]]
    gap_err = [nearest(p, (1, 3, 7)) for i, p in enumerate(pieces)
               if i % 2 == 1 and clean[i] and p < 9 * dot_ms]
    return mark_err, gap_err, sum(broken)


# ---- the program --------------------------------------------------------------------


class Program:
    """One run of the built program in a fresh working folder, on a given display.

    The folder gets copies of resource/ and sound/ from the build folder and an empty
    config/ (or the given config.dat text); any of them can be left out. language ("ja",
    "en", or any text) is written as [interface] language in config/preferences.ini;
    env adds to or, with None values, takes from the program's environment."""

    def __init__(self, exe, build, display, config=None, resource=True, sound=True,
                 config_dir=True, keep=None, audio_env=None, args=(), language=None, env=None):
        self.exe = os.path.abspath(exe)
        self.args = [str(a) for a in args]
        self.audio_env = audio_env  # e.g. a PulseServer's env(); the disk driver otherwise
        self.build = os.path.abspath(build)
        self.display = display
        self.tmp = tempfile.mkdtemp(prefix="velkaro-e2e-")
        self.keep = keep
        self.folder = os.path.join(self.tmp, "run")
        os.mkdir(self.folder)
        if resource:
            shutil.copytree(os.path.join(self.build, "resource"), os.path.join(self.folder, "resource"))
        if sound:
            shutil.copytree(os.path.join(self.build, "sound"), os.path.join(self.folder, "sound"))
        if config_dir:
            os.mkdir(os.path.join(self.folder, "config"))
            if config is not None:
                with open(self.config_path, "w") as f:
                    f.write(config)
            if language is not None:
                with open(os.path.join(self.folder, "config", "preferences.ini"), "w") as f:
                    f.write(f"[interface]\nlanguage = {language}\n")
        self.extra_env = env or {}
        self.audio = os.path.join(self.tmp, "audio.raw")
        self.proc = None
        self.stdout = self.stderr = None
        self.window = None
        self.x = None
        self.shots = 0
        self.exit_code = None

    @property
    def config_path(self):
        return os.path.join(self.folder, "config", "config.dat")

    def __enter__(self):
        try:
            self.start()
        except BaseException as failure:
            self.__exit__(type(failure), failure, failure.__traceback__)
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        failed = exc_type is not None
        try:
            # A program still running when its case is over is a fault of the program (it did
            # not end when it should have) or of the case (it never ended it): either fails.
            running = self.proc is not None and self.proc.poll() is None
            stop_process(self.proc)
            strays = program_processes(self.exe, self.folder)  # any other run of it in our folder
            for pid in strays:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            left = ([self.proc.pid] if running else []) + strays
            if self.x:
                self.x.close()
            for log in (self.stdout, self.stderr):
                if log:
                    log.close()
            if not failed:
                failed = True
                if left:
                    raise E2EError(f"program processes left running at the end of the case: {left}")
                self.check_sanitizers()
                failed = False
        finally:
            if failed and self.keep:
                self._keep_evidence()
            shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _keep_evidence(self):
        os.makedirs(self.keep, exist_ok=True)
        for name in sorted(os.listdir(self.tmp)):
            path = os.path.join(self.tmp, name)
            if name.endswith(".ppm"):
                try:
                    Image(path).save_png(os.path.join(self.keep, name[:-4] + ".png"))
                except Exception:
                    pass
            elif name in ("stderr.txt", "stdout.txt"):
                shutil.copy(path, self.keep)
        print(f"evidence kept in {self.keep}")

    def start(self):
        env = self.display.env()
        env.update(SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.audio)
        env.update(self.audio_env or {})
        for name, value in self.extra_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.stdout = open(os.path.join(self.tmp, "stdout.txt"), "wb")
        self.stderr = open(os.path.join(self.tmp, "stderr.txt"), "wb")
        self.proc = subprocess.Popen([self.exe, *self.args], cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.stdout, stderr=self.stderr,
                                     preexec_fn=raise_priority)
        self.started = time.monotonic()
        self.window = self.find_window()
        # Keys go to the focused window; there is no window manager to give it focus.
        self.display.xdotool("windowfocus", "--sync", self.window)
        self.x = self.display.client()
        self.move(300, 150)
        time.sleep(0.7)  # let some frames pass so the picture and the sound device are settled
        return self

    def find_window(self, timeout=30):
        """Waits (xdotool search --sync) for the program's visible window; fails at once
        if the program exits first."""
        search = subprocess.Popen(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                   "^" + TITLE + "$"], env=self.display.env(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
        try:
            deadline = time.monotonic() + timeout
            while search.poll() is None:
                self.check_running()
                if time.monotonic() > deadline:
                    raise E2EError(f'no window titled "{TITLE}" within {timeout} s; '
                                   f"stderr: {self.stderr_text()}")
                time.sleep(0.05)
            ids = [int(w) for w in search.stdout.read().split()]
        finally:
            stop_process(search)
            search.stdout.close()
        if not ids:
            raise E2EError(f'no window titled "{TITLE}"')
        return ids[-1]

    def stderr_text(self):
        if self.stderr and not self.stderr.closed:
            self.stderr.flush()
        with open(os.path.join(self.tmp, "stderr.txt"), "rb") as f:
            return f.read().decode(errors="replace")

    def check_running(self):
        if self.proc.poll() is not None:
            raise ProgramExit(f"the program exited early with code {self.proc.returncode}; "
                              f"stderr: {self.stderr_text()}")

    def check_sanitizers(self):
        """Fails on any sanitizer report, whatever the exit code (a report does not always
        end the program, and one found at exit may come after a clean shutdown)."""
        if not os.path.exists(os.path.join(self.tmp, "stderr.txt")):
            return
        report = sanitizer_report(self.stderr_text())
        if report:
            code = self.proc.poll() if self.proc else None
            raise E2EError(f"sanitizer report (exit code {code}):\n{report}")

    # -- input --

    def move(self, x, y):
        self.x.move(self.window, x, y)

    def click(self, x, y):
        """Press and release the left button over the button at (x, y).

        The program reads the buttons once a frame and acts on a release that follows a
        frame with the button held, so the press lasts until a frame has drawn the button
        held (darker than the picture under the pointer before)."""
        self.check_running()
        self.move(x, y)
        area = (x - 8, y - 8, x + 9, y + 9)

        def settled():
            first = self.screenshot("click").region(*area)
            time.sleep(0.05)
            return first if self.screenshot("click").region(*area) == first else None

        before = mean(wait_for(settled, 10, what=f"the button at ({x}, {y}) to settle"))
        self.x.button(1, True)
        try:
            held = wait_for(lambda: mean(self.screenshot("click").region(*area)), 10,
                            interval=0.02, what=f"the button at ({x}, {y}) to show held",
                            until=lambda level: level < before - 8)
        finally:
            self.x.button(1, False)
        # The release counts only if a frame sees it with the pointer still on the button:
        # wait for the button to brighten again (a toggle that stays dark just waits a second).
        try:
            wait_for(lambda: mean(self.screenshot("click").region(*area)), 1.0, interval=0.02,
                     until=lambda level: level > held + 8)
        except E2EError:
            pass

    def key_down(self, key):
        self.check_running()
        self.x.key(key, True)

    def key_up(self, key):
        self.x.key(key, False)

    def press(self, key, hold=0.15):
        self.key_down(key)
        time.sleep(hold)
        self.key_up(key)
        time.sleep(0.1)

    def key_schedule(self, edges, start=None):
        """Keys the edges, (seconds, down, keysym) each, at those times after start (a
        time.monotonic() value; now if None) through the compiled keyer, which waits for
        each edge's own deadline: a loop of sleeps here runs late on a busy machine. Returns
        when the last edge has gone out, with the seconds after start that each one did, and
        the X server's own time stamps of the edges in ms (None where it could not tell)."""
        self.check_running()
        if not KEYER or not os.path.exists(KEYER):
            raise E2EError(f"the keyer {KEYER!r} is not built (cmake --build builds velkaro_keyer)")
        lines = "".join(f"{t * 1000:.3f} {'down' if down else 'up'} {key}\n" for t, down, key in edges)
        command = [KEYER] + ([] if start is None else ["--start", f"{start:.6f}"])
        last = max((t for t, _, _ in edges), default=0.0)
        done = subprocess.run(command, input=lines, env=self.display.env(), capture_output=True,
                              text=True, timeout=last + 30)
        if done.returncode != 0:
            raise E2EError(f"the keyer failed: {done.stderr.strip()}")
        rows = [line.split() for line in done.stdout.splitlines()]
        return [float(row[3]) / 1000 for row in rows], [None if row[4] == "-" else int(row[4]) for row in rows]

    def hold(self, key, seconds):
        """Holds a key for about `seconds`; returns the wall time it was actually held."""
        self.key_down(key)
        t0 = time.monotonic()
        try:
            time.sleep(seconds)
        finally:
            self.key_up(key)
        return time.monotonic() - t0

    # -- output --

    def screenshot(self, name=None):
        self.check_running()
        self.shots += 1
        path = os.path.join(self.tmp, f"{name or 'shot'}-{self.shots:02d}.ppm")
        subprocess.run(["import", "-silent", "-window", str(self.window), "-depth", "8", "ppm:" + path],
                       env=self.display.env(), check=True, timeout=30,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        return Image(path)

    def audio_frames(self):
        return audio_frames(self.audio)

    def audio_samples(self, start_frame=0, end_frame=None):
        return read_audio(self.audio, start_frame, end_frame)

    def close(self, timeout=15):
        """Closes the window as a user does and waits for a clean exit; returns the exit code."""
        self.check_running()
        if not self.x.request_close(self.window):
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.exit_code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise E2EError(f"the program did not exit within {timeout} s of closing its window")
        self.check_sanitizers()
        return self.exit_code

    def terminate(self, timeout=15):
        """SIGTERM, as a session ending would send; the program should still save and exit."""
        self.check_running()
        self.proc.send_signal(signal.SIGTERM)
        self.exit_code = self.proc.wait(timeout)
        self.check_sanitizers()
        return self.exit_code

    def end_session(self, action, within=2.0):
        """Does `action`, which should end the program, and waits up to `within` seconds for
        it to be gone. Returns its exit code, the seconds it took and the CPU seconds the
        program used on its way out."""
        self.check_running()
        cpu_before = cpu_seconds(self.proc.pid)
        t0 = time.monotonic()
        action()
        while True:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() - t0 > within:
                raise E2EError(f"still running {within} s after being ended, having used "
                               f"{cpu_seconds(self.proc.pid) - cpu_before:.2f} s of CPU since; "
                               f"stderr: {self.stderr_text()}")
            time.sleep(0.01)
        taken = time.monotonic() - t0
        self.proc.returncode = self.exit_code = os.waitstatus_to_exitcode(status)
        self.check_sanitizers()
        return self.exit_code, taken, usage.ru_utime + usage.ru_stime - cpu_before

    def drop_connection(self):
        """Closes the harness's own connection to the display before the display goes: Xlib
        would end the harness along with a connection that breaks under it."""
        if self.x:
            self.x.close()
            self.x = None

    def config_lines(self):
        with open(self.config_path) as f:
            return f.read().split()
