"""A throw-away X desktop for black-box tray tests: Xvfb with trayer as the tray host.

Run inside dbus-run-session, so that the program under test finds a session bus of its own.
Only the processes started here are stopped here."""

import os
import select
import subprocess
import time

import blackbox

TRAY_WIDTH = 200
TRAY_HEIGHT = 32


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
        return blackbox.xdotool(self.display, *args)

    def windows(self, window_class):
        """Visible windows of the X class, as dicts of name, x, y, width and height."""
        return blackbox.windows(self.display, "--class", window_class)

    def screenshot(self, keep_as=None):
        return blackbox.screenshot(self.display, keep_as)

    def click(self, x, y, button=1):
        blackbox.click(self.display, x, y, button)

    @staticmethod
    def wait_for(condition, what, timeout=10):
        return blackbox.wait_for(condition, what, timeout, interval=0.1)

    def close(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
