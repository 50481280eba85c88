"""Starts the real ffb_tray in a folder of its own, as a player's copy would run: headless
unless given a display."""

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

BINARY = Path(os.environ["FFB_TRAY"])


class Program:
    """One copy of the program in a temporary folder, with its own runtime folder."""

    def __init__(self, runtime_dir=None, extra_files=(), display=None, binary=BINARY):
        self.display = display
        # Further variables for the program's environment, set before start().
        self.environment = {}
        self.folder = Path(tempfile.mkdtemp(prefix="ffb_e2e_"))
        self.runtime_dir = Path(runtime_dir) if runtime_dir else self.folder / "run"
        self.runtime_dir.mkdir(mode=0o700, exist_ok=True)
        self.exe = self.folder / binary.name
        shutil.copy2(binary, self.exe)
        for extra in extra_files:
            shutil.copy2(extra, self.folder)
        self.process = None

    def env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        if self.display:
            env["DISPLAY"] = self.display
        env["XDG_RUNTIME_DIR"] = str(self.runtime_dir)
        env.update(self.environment)
        return env

    def start(self):
        self.process = subprocess.Popen(
            [str(self.exe)], cwd="/", env=self.env(),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        return self

    def run_to_end(self, timeout=10):
        """Runs another copy from the same folder to its end; returns (status, out, err)."""
        done = subprocess.run([str(self.exe)], cwd="/", env=self.env(), capture_output=True,
                              text=True, timeout=timeout)
        return done.returncode, done.stdout, done.stderr

    def read_line(self, timeout=10):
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

    def stop(self, sig=15, timeout=5):
        self.process.send_signal(sig)
        return self.process.wait(timeout=timeout)

    def close(self):
        if self.process:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.process.stdout.close()
            self.process.stderr.close()
        shutil.rmtree(self.folder, ignore_errors=True)
