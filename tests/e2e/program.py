"""Starts the real ffb_tray in a folder of its own, as a player's copy would run: headless
unless given a display."""

import os
import subprocess
from pathlib import Path

from blackbox import ProgramCopy

BINARY = Path(os.environ["FFB_TRAY"])
NO_WHEEL_LINE = "nenhum volante com force feedback encontrado\n"


class Program(ProgramCopy):
    """One copy of the program in a temporary folder, with its own runtime folder."""

    def __init__(self, runtime_dir=None, extra_files=(), display=None, binary=BINARY):
        super().__init__(binary, "ffb_e2e_", extra_files=extra_files)
        self.display = display
        # Further variables for the program's environment, set before start().
        self.environment = {}
        self.runtime_dir = Path(runtime_dir) if runtime_dir else self.folder / "run"
        self.runtime_dir.mkdir(mode=0o700, exist_ok=True)

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if self.display:
            env["DISPLAY"] = self.display
        env["XDG_RUNTIME_DIR"] = str(self.runtime_dir)
        env.update(self.environment)
        return env

    def popen_options(self):
        return {"cwd": "/", "stderr": subprocess.PIPE}
