"""Starts the real ffb_tray.exe under Wine in a folder of its own, as a player's copy would run."""

import contextlib
import os
import re
import time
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


@contextlib.contextmanager
def telemetry_sender(env):
    """ffb_telemetry_send.exe under Wine, fed through its standard input; ended and closed when
    the block leaves it, however the block ends."""
    sender = subprocess.Popen([str(WINE_RUN), os.environ["FFB_TELEMETRY_SEND_EXE"]],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, start_new_session=True, env=env)
    try:
        yield sender
    finally:
        if sender.poll() is None:
            sender.kill()
            sender.wait()
        sender.stderr.close()


def wine_env():
    # The runner picks the display itself.
    return dict(os.environ, FFB_WINE_TIMEOUT=os.environ.get("FFB_WINE_TIMEOUT", "120"))


class WineProgram(ProgramCopy):
    """One copy of the .exe (or of `exe`) in a temporary folder; `subfolder` may hold non-ASCII
    letters. With a FakeWheel it runs in that wheel's Wine prefix."""

    def __init__(self, subfolder="ffb", wheel=None, exe=EXE):
        super().__init__(exe, "ffb_win_", subfolder)
        self.wheel = wheel
        # Further variables for the program's environment, set before start().
        self.environment = {}

    def command(self):
        return [str(WINE_RUN), str(self.exe)]

    def env(self):
        return dict(self.wheel.env() if self.wheel else wine_env(), **self.environment)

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


class TracedProgram(WineProgram):
    """A WineProgram whose Wine writes a line for each DirectInput call it makes (the dinput
    debug channel) into a file of the copy's folder, read back by position in the file."""

    SET_PARAMETERS = re.compile(rb":hid_joystick_effect_SetParameters iface \S+, params \S+, "
                                rb"flags (0x[0-9a-f]+|0)\.$")
    START = b":hid_joystick_effect_Start "

    def __init__(self, wheel, exe=EXE):
        super().__init__(wheel=wheel, exe=exe)
        self.trace = self.root / "dinput.trace"
        self.trace_file = open(self.trace, "wb")

    def env(self):
        return dict(super().env(), FFB_WINEDEBUG="+dinput")

    def popen_options(self):
        return dict(super().popen_options(), stderr=self.trace_file)

    def mark(self):
        """Where the trace ends now."""
        return self.trace.stat().st_size

    def set_parameters(self, since=0):
        """The flags (DIEP_*) of each IDirectInputEffect::SetParameters from mark `since` on,
        once an effect has started (creating one sets every parameter before)."""
        text = self.trace.read_bytes()
        started = text.find(self.START)
        if started < 0:
            return []
        window = text[max(since, started):]
        return [int(match.group(1), 16) for match in
                (self.SET_PARAMETERS.search(line) for line in window.split(b"\n")) if match]

    def close(self):
        super().close()
        self.trace_file.close()


class FakeWheel:
    """The force-feedback wheel that Wine's joystick driver finds through the fake host SDL2
    (fake_wheel_sdl.c), in a Wine prefix and server of its own: plugged in, moved and pulled
    out through its file, and every haptic call Wine made read back from its log."""

    def __init__(self):
        self.library = os.environ["FFB_FAKE_WHEEL_LIB"]
        done = subprocess.run([str(WINE_RUN), "--wheel-dir"], env=self.env(), capture_output=True,
                              text=True, timeout=30, check=True)
        self.folder = Path(done.stdout.strip())
        self.log = self.folder / "haptic.log"

    def env(self):
        return dict(wine_env(), FFB_WINE_WHEEL_LIB=self.library)

    def start_wine(self):
        """Starts the prefix's Wine server with the fake library, if it does not run yet."""
        subprocess.run([str(WINE_RUN), "--display"], env=self.env(), capture_output=True,
                       timeout=600, check=True)

    def _write(self, text):
        written = self.folder / "wheel.new"
        written.write_text(text + "\n")
        written.replace(self.folder / "wheel")

    def set_position(self, position):
        """Plugs the wheel in (if it was not) at `position`."""
        self._write(str(position))

    def unplug(self):
        self._write("absent")

    def press(self, *buttons):
        """Holds down exactly these buttons (none: lets every one go)."""
        written = self.folder / "buttons.new"
        written.write_text(" ".join(str(button) for button in buttons) + "\n")
        written.replace(self.folder / "buttons")

    def set_breakaway(self, level):
        """Friction: the wheel stands still below `level` and turns by itself at or above it;
        None takes it away."""
        if level is None:
            (self.folder / "breakaway").unlink(missing_ok=True)
        else:
            (self.folder / "breakaway").write_text(f"{level}\n")

    def set_rim(self, kind):
        """A rim with mass of `kind` (rim.KINDS) in place of the position the wheel file gives,
        taken over where the wheel is; None takes it away."""
        if kind is None:
            (self.folder / "rim").unlink(missing_ok=True)
        else:
            self._replace("rim", kind)

    def put_hand(self, line):
        """A hand on the rim, as a line of rim.hold, rim.turn or rim.FREE."""
        self._replace("hand", line)

    @property
    def rim_log(self):
        return self.folder / "rim.log"

    def _replace(self, name, text):
        written = self.folder / (name + ".new")
        written.write_text(text + "\n")
        written.replace(self.folder / name)

    def clear_log(self):
        self.log.write_text("")

    def calls(self):
        """Every complete line of the log, split into words."""
        text = self.log.read_text() if self.log.exists() else ""
        return [line.split() for line in text.split("\n")[:-1]]

    def updates(self):
        """(direction type, first direction component, level) of every constant-force update."""
        return [(call[3], int(call[4]), int(call[5])) for call in self.calls()
                if call[0] == "update" and call[2] == "constant"]

    def held_for(self, accept):
        """Seconds for which the constant force has met accept(direction, level): since the
        first of the updates at the end of the log that all meet it (each stamped with the
        monotonic clock, which time.monotonic reads too); 0 when the last one does not. Only a
        change reaches the wheel, so a level held shows as one update that long ago."""
        since = None
        for call in self.calls():
            if call[0] == "update" and call[2] == "constant":
                if not accept(int(call[4]), int(call[5])):
                    since = None
                elif since is None:
                    since = int(call[6])
        return 0 if since is None else time.monotonic() - since / 1e9

    def reset(self, timeout=120):
        """A running server whose driver has just seen the wheel pulled out, and an empty log."""
        self.start_wine()
        self.unplug()
        self.press()
        self.set_breakaway(None)
        self.set_rim(None)
        (self.folder / "hand").unlink(missing_ok=True)
        # The driver reads the file every 20 ms from a loop that wakes every 10 ms.
        time.sleep(0.5)
        self.clear_log()
        self.rim_log.unlink(missing_ok=True)

    def plug_in(self, position=0, timeout=120):
        """Plugs the wheel in and waits until Wine's driver has opened its haptic device."""
        self.set_position(position)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if ["open"] in self.calls():
                return
            time.sleep(0.1)
        raise AssertionError(f"Wine never opened the fake wheel: {self.calls()}")
