"""A throw-away X desktop for black-box tray tests: Xvfb with trayer as the tray host.

Run inside dbus-run-session, so that the program under test finds a session bus of its own.
Only the processes started here are stopped here."""

import os
import select
import subprocess
import time

TRAY_WIDTH = 200
TRAY_HEIGHT = 32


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


class Desktop:
    def __init__(self, width=800, height=600):
        self.width, self.height = width, height
        self._processes = []
        try:
            self.display = self._start_x_server()
            self._start(["trayer", "--edge", "top", "--align", "right",
                         "--widthtype", "pixel", "--width", str(TRAY_WIDTH),
                         "--heighttype", "pixel", "--height", str(TRAY_HEIGHT),
                         "--SetDockType", "true", "--transparent", "false"], env=self.env())
            self.wait_for(lambda: self.windows("trayer"), "trayer's panel")
        except BaseException:
            self.close()
            raise

    def _start_x_server(self):
        # Xvfb picks a free display itself and writes its number into the pipe.
        read_end, write_end = os.pipe()
        try:
            self._start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                         f"{self.width}x{self.height}x24", "-nolisten", "tcp"],
                        pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            return ":" + self._read_display(read_end)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    @staticmethod
    def _read_display(fd, timeout=10):
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise RuntimeError("Xvfb did not report its display")
            chunk = os.read(fd, 16)
            if not chunk:
                raise RuntimeError("Xvfb ended before reporting its display")
            number += chunk
        return number.decode().strip()

    def _start(self, argv, **kwargs):
        process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **kwargs)
        self._processes.append(process)
        return process

    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    def tray_box(self):
        return (self.width - TRAY_WIDTH, 0, self.width, TRAY_HEIGHT)

    def xdotool(self, *args):
        done = subprocess.run(["xdotool", *map(str, args)], env=self.env(), capture_output=True,
                              text=True, timeout=10)
        return done.stdout

    def windows(self, window_class):
        """Visible windows of the X class, as dicts of name, x, y, width and height."""
        found = []
        for window in self.xdotool("search", "--onlyvisible", "--class", window_class).split():
            found.append({"name": self.xdotool("getwindowname", window).strip()})
            for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
                key, _, value = line.partition("=")
                if key in ("X", "Y", "WIDTH", "HEIGHT"):
                    found[-1][key.lower()] = int(value)
        return [w for w in found if len(w) == 5]

    def screenshot(self, keep_as=None):
        ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env(),
                             capture_output=True, check=True, timeout=10).stdout
        if keep_as:
            with open(keep_as, "wb") as f:
                f.write(ppm)
        return Screenshot(ppm)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    @staticmethod
    def wait_for(condition, what, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            result = condition()
            if result:
                return result
            if time.monotonic() > deadline:
                raise AssertionError(f"gave up waiting for {what}")
            time.sleep(0.1)

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
