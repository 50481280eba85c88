"""What the black-box tests of both platforms share (tests/e2e/ for Linux, tests/win/ for the
.exe under Wine): waiting for a condition, a copy of a program in a folder of its own that is
started, read line by line and stopped, an X display seen through xdotool and screenshots, and
the project's version as its one place sets it. CMake puts this folder on PYTHONPATH for those
tests."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path


ROOT = Path(__file__).resolve().parents[2]


def project_version():
    """The CMake project's VERSION, read from its line in CMakeLists.txt."""
    found = re.search(r"^project\(ffb_tray VERSION (\d+\.\d+\.\d+)\b",
                      (ROOT / "CMakeLists.txt").read_text(), re.M)
    assert found, "the project's VERSION in CMakeLists.txt"
    return found.group(1)


def wait_for(condition, what, timeout=10, interval=0.05, ignore=()):
    """The first true result of condition(), asked every `interval` seconds; an AssertionError
    naming `what` once `timeout` seconds have passed. An exception of a type in `ignore` counts
    as a false result (a server that is not listening yet, say)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = condition()
        except ignore:
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(interval)


class ProgramCopy:
    """One copy of a program in a temporary folder of its own, as a player's copy would run.
    `subfolder` of that folder, which may hold non-ASCII letters, holds the program.
    Subclasses say how it is started: command(), env() and popen_options()."""

    def __init__(self, binary, prefix, subfolder=None, extra_files=()):
        binary = Path(binary)
        self.root = Path(tempfile.mkdtemp(prefix=prefix))
        self.folder = self.root / subfolder if subfolder else self.root
        self.folder.mkdir(parents=True, exist_ok=True)
        self.exe = self.folder / binary.name
        shutil.copy2(binary, self.exe)
        for extra in extra_files:
            shutil.copy2(extra, self.folder)
        self.process = None

    def command(self):
        return [str(self.exe)]

    def env(self):
        return dict(os.environ)

    def popen_options(self):
        """Further arguments of subprocess.Popen for every copy started here."""
        return {"stderr": subprocess.PIPE}

    def start(self):
        self.process = subprocess.Popen(self.command(), env=self.env(), stdout=subprocess.PIPE,
                                        text=True, **self.popen_options())
        return self

    def run_to_end(self, timeout=10):
        """Runs another copy from the same folder to its end; returns (status, out, err)."""
        done = subprocess.run(self.command(), env=self.env(), stdout=subprocess.PIPE,
                              text=True, timeout=timeout, **self.popen_options())
        return done.returncode, done.stdout, done.stderr or ""

    def read_line(self, timeout=10):
        """The next line of standard output with its end, or what came before the output ended
        or the time ran out."""
        deadline = time.monotonic() + timeout
        os.set_blocking(self.process.stdout.fileno(), False)
        buffered = ""
        while time.monotonic() < deadline:
            chunk = self.process.stdout.readline()
            if chunk:
                buffered += chunk
                if buffered.endswith("\n"):
                    return buffered
            elif self.process.poll() is not None:
                break
            else:
                time.sleep(0.02)
        return buffered

    def running(self):
        return self.process is not None and self.process.poll() is None

    def send_signal(self, sig):
        self.process.send_signal(sig)

    def stop(self, sig=signal.SIGTERM, timeout=5):
        """Sends `sig` and returns the exit status; subprocess.TimeoutExpired if the program
        outlives the timeout."""
        self.send_signal(sig)
        return self.process.wait(timeout=timeout)

    def kill(self):
        self.send_signal(signal.SIGKILL)
        self.process.wait()

    def close(self):
        if self.process:
            if self.running():
                self.kill()
            for stream in (self.process.stdout, self.process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self.root, ignore_errors=True)


def xdotool(display, *args, timeout=10):
    """xdotool's standard output on `display`."""
    done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ, DISPLAY=display))
    return done.stdout


def windows(display, *search):
    """The visible windows that `xdotool search` finds with the options `search` (such as
    "--class", "ffb_tray"), each as a dict of name, x, y, width and height."""
    found = []
    for window in xdotool(display, "search", "--onlyvisible", *search).split():
        found.append({"name": xdotool(display, "getwindowname", window).rstrip("\n")})
        for line in xdotool(display, "getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            if key in ("X", "Y", "WIDTH", "HEIGHT"):
                found[-1][key.lower()] = int(value)
    return [w for w in found if len(w) == 5]


def click(display, x, y, button=1):
    xdotool(display, "mousemove", x, y, "click", button)


class Screenshot:
    def __init__(self, ppm):
        # Binary PPM: "P6", width, height, maximum value, one whitespace byte, then RGB bytes.
        fields = ppm.split(maxsplit=4)
        assert fields[0] == b"P6" and fields[3] == b"255", fields[:4]
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4][-self.width * self.height * 3:]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def find(self, color, box=None, tolerance=2):
        """Every (x, y) in box (left, top, right, bottom; right and bottom excluded) whose colour
        is within tolerance of color in each channel."""
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        found = []
        for y in range(top, bottom):
            for x in range(left, right):
                p = self.pixel(x, y)
                if all(abs(p[c] - color[c]) <= tolerance for c in range(3)):
                    found.append((x, y))
        return found


def screenshot(display, keep_as=None, timeout=10):
    """The whole screen of `display`; with keep_as, also written to that file as PPM."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"],
                         env=dict(os.environ, DISPLAY=display), capture_output=True, check=True,
                         timeout=timeout).stdout
    if keep_as:
        with open(keep_as, "wb") as f:
            f.write(ppm)
    return Screenshot(ppm)
