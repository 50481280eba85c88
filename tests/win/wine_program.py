"""Starts the real ffb_tray.exe under Wine in a folder of its own, as a player's copy would run."""

import os
import signal
import subprocess
from pathlib import Path

from blackbox import ProgramCopy

EXE = Path(os.environ["FFB_TRAY_EXE"])
WINE_RUN = Path(os.environ["FFB_WINE_RUN"])

NO_WHEEL_LINE = "nenhum volante com force feedback encontrado"


def wine_display():
    """The X display that every Wine program of the prefix draws on (the runner's own Xvfb)."""
    done = subprocess.run([str(WINE_RUN), "--display"], capture_output=True, text=True,
                          timeout=600, check=True)
    return done.stdout.strip()


class WineProgram(ProgramCopy):
    """One copy of the .exe in a temporary folder; `subfolder` may hold non-ASCII letters."""

    def __init__(self, subfolder="ffb"):
        super().__init__(EXE, "ffb_win_", subfolder)

    def command(self):
        return [str(WINE_RUN), str(self.exe)]

    def env(self):
        # The runner picks the display itself.
        return dict(os.environ, FFB_WINE_TIMEOUT=os.environ.get("FFB_WINE_TIMEOUT", "120"))

    def popen_options(self):
        # A session of its own, so that stop() ends exactly the processes started here.
        return {"cwd": self.folder, "stderr": subprocess.DEVNULL, "start_new_session": True}

    def run_to_end(self, timeout=60):
        return super().run_to_end(timeout)

    def read_line(self, timeout=60):
        """The next line of standard output without its CRLF end, or what came before EOF."""
        return super().read_line(timeout).rstrip("\r\n")

    def send_signal(self, sig):
        os.killpg(self.process.pid, sig)

    def stop(self, timeout=30):
        """SIGTERM to the copy's whole session, SIGKILL if it outlives the timeout."""
        if self.running():
            try:
                super().stop(signal.SIGTERM, timeout)
            except subprocess.TimeoutExpired:
                super().kill()

    def kill(self):
        self.stop()
