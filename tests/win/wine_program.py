"""Starts the real ffb_tray.exe under Wine in a folder of its own, as a player's copy would run."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

EXE = Path(os.environ["FFB_TRAY_EXE"])
WINE_RUN = Path(os.environ["FFB_WINE_RUN"])

NO_WHEEL_LINE = "nenhum volante com force feedback encontrado"


def wine_display():
    """The X display that every Wine program of the prefix draws on (the runner's own Xvfb)."""
    done = subprocess.run([str(WINE_RUN), "--display"], capture_output=True, text=True,
                          timeout=600, check=True)
    return done.stdout.strip()


class WineProgram:
    """One copy of the .exe in a temporary folder; `subfolder` may hold non-ASCII letters."""

    def __init__(self, subfolder="ffb"):
        self.root = Path(tempfile.mkdtemp(prefix="ffb_win_"))
        self.folder = self.root / subfolder
        self.folder.mkdir(parents=True)
        self.exe = self.folder / EXE.name
        shutil.copy2(EXE, self.exe)
        self.process = None

    @staticmethod
    def env():
        # The runner picks the display itself.
        return dict(os.environ, FFB_WINE_TIMEOUT=os.environ.get("FFB_WINE_TIMEOUT", "120"))

    def start(self):
        # A session of its own, so that stop() ends exactly the processes started here.
        self.process = subprocess.Popen(
            [str(WINE_RUN), str(self.exe)], cwd=self.folder, env=self.env(),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            start_new_session=True)
        return self

    def run_to_end(self, timeout=60):
        """Runs another copy from the same folder to its end; returns (status, stdout)."""
        done = subprocess.run([str(WINE_RUN), str(self.exe)], cwd=self.folder, env=self.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              timeout=timeout, start_new_session=True)
        return done.returncode, done.stdout

    def read_line(self, timeout=60):
        """The next line of standard output without its CRLF end, or what came before EOF."""
        deadline = time.monotonic() + timeout
        os.set_blocking(self.process.stdout.fileno(), False)
        buffered = ""
        while time.monotonic() < deadline:
            chunk = self.process.stdout.readline()
            if chunk:
                buffered += chunk
                if buffered.endswith("\n"):
                    return buffered.rstrip("\r\n")
            elif self.process.poll() is not None:
                break
            else:
                time.sleep(0.05)
        return buffered

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self, timeout=30):
        if self.running():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def close(self):
        self.stop()
        if self.process:
            self.process.stdout.close()
        shutil.rmtree(self.root, ignore_errors=True)
