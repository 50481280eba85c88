"""One steady drive for the tests that follow telemetry all the way to the wheel's level, on
Linux (test_wheel.py) and under Wine (tests/win/test_wheel.py): the telemetry, the position,
and the level worked by hand through the force formulas."""

import threading

# A tractor on the road at a steady 25, engine running but reading 0 RPM, no slip, a light
# load and a gentle climb: every vibration is off, so the level does not follow the clock.
STATE = {"Speed": "25", "RPM": "0", "IsEngineStarted": "1", "Gear": "2", "Mass": "10",
         "TotalMass": "12", "Pitch": "7.5", "WheelSlip": "0", "IsOnField": "0",
         "VehicleName": "Fendt 942"}
POSITION = 16384


def expected_level(peso_pct, pos=POSITION, speed=25.0):
    """The level of the state above (at another speed if given), worked through the force
    formulas step by step."""
    t = peso_pct / 100.0
    K = 0.015 + t * (0.28 - 0.015)
    MIN_FORCE = 0.05 + t * (0.2 - 0.05)
    ramp_progress = min(1.0, (abs(pos) - 150) / 300)
    magnitude = (0.075 + MIN_FORCE) * ramp_progress + K * abs(pos / 32768.0)
    magnitude *= 1.0 + min(speed / 50.0, 1.0) * 0.6  # speed
    magnitude *= 0.75  # road lightness: off the field
    magnitude *= max(0.1, 1.0 + max(-1.0, min(1.0, 7.5 / 15.0)) * 0.5)  # pitch, no tipping
    return int(magnitude * 32767)  # the wheel stands still: no damper


def body(values):
    return ("BODY§" + "§".join(values.values())).encode()


def stream(values):
    """One header and the body twice: a body's last value takes effect when the next marker
    arrives."""
    return ("HEADER§" + "§".join(values)).encode() + body(values) + body(values)


class Game:
    """The game's exporter as the program meets it: the header, then the body of the drive
    again and again for as long as it lasts, as the game streams it. A stream that stops with
    the pipe open is a stalled game, which the program fades out; `pause` stops it, `drive`
    resumes it, or changes the drive at once."""

    PERIOD = 0.05  # the exporter's pace here: 20 bodies a second

    def __init__(self, pipe, values):
        self._pipe = pipe
        self._values = dict(values)
        self._lock = threading.Lock()
        self._sending = threading.Event()
        self._done = threading.Event()
        with self._lock:
            self._send(stream(values))
            self._sending.set()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def drive(self, values):
        with self._lock:
            self._values = dict(values)
            self._send(body(values))
            self._sending.set()

    def pause(self):
        """The game stops talking; the pipe stays open. Nothing is written once it returns."""
        with self._lock:
            self._sending.clear()

    def stop(self):
        self._done.set()
        self._sending.set()
        self._thread.join()

    def _send(self, data):
        self._pipe.write(data)
        self._pipe.flush()

    def _run(self):
        while not self._done.wait(self.PERIOD):
            self._sending.wait()
            with self._lock:
                if self._done.is_set() or not self._sending.is_set():
                    continue
                try:
                    self._send(body(self._values))
                except (BrokenPipeError, ValueError):
                    return
