"""The test wheels' rim with mass as the end-to-end tests judge it, on Linux (test_wheel.py) and
under Wine (tests/win/test_wheel.py): the kinds' figures as the model defines them, the hand's
lines, and what the rim did once let go, from the log of its angle that the wheel writes
("SECONDS DEGREES held|free" at each reading)."""

import re
from pathlib import Path

MODEL = Path(__file__).resolve().parent.parent / "support" / "rim_model.c"
KINDS = ("gear", "belt", "direct", "direct-light")
# The program drives every wheel at this device gain.
DEVICE_GAIN = 0.6


def breakaway_percent(kind, gain=DEVICE_GAIN):
    """The level, in percent of full scale, at which the motor's torque overcomes the rim's
    friction, from the kind's peak torque and friction as the model defines them."""
    found = re.search(r'RimKind RIM_\w+ = \{"%s", ([\d.]+), ([\d.]+),' % re.escape(kind),
                      MODEL.read_text())
    assert found, f"no rim {kind} in {MODEL}"
    peak, friction = float(found[1]), float(found[2])
    return 100.0 * friction / (peak * gain)


def hold(degrees):
    return f"hold {degrees}"


def turn(degrees, degrees_per_second):
    return f"turn {degrees} {degrees_per_second}"


FREE = "free"


def samples(log):
    """(seconds, degrees, held) of every whole line of the rim's log."""
    text = log.read_text() if log.exists() else ""
    return [(float(t), float(degrees), state == "held")
            for t, degrees, state in (line.split() for line in text.split("\n")[:-1])]


class Settling:
    """What the rim did in the `seconds` after it was last let go from `degrees` off centre."""

    def __init__(self, free, degrees, seconds):
        start = free[0][0]
        angles = [(t - start, a) for t, a, _ in free if t - start <= seconds]
        side = 1.0 if degrees > 0 else -1.0
        self.overshoot = max(0.0, max(-side * a for _, a in angles))
        last = [a for t, a in angles if t >= seconds - 1.0]
        self.last_swing = max(last) - min(last)
        self.end = angles[-1][1]
        self.angles = angles

    def __repr__(self):
        return (f"overshoot {self.overshoot:.2f}, swing {self.last_swing:.2f} over the last "
                f"second, at {self.end:.2f}; its course: "
                + " ".join(f"{t:.2f}s {a:.1f}" for t, a in self.angles[::max(1, len(self.angles) // 40)]))


def settling(log, degrees, seconds=4.0):
    """The Settling once the rim has been free for `seconds` since it was last let go; None
    before."""
    readings = samples(log)
    held = [i for i, (_, _, is_held) in enumerate(readings) if is_held]
    free = readings[held[-1] + 1:] if held else readings
    if not free or free[-1][0] - free[0][0] < seconds:
        return None
    return Settling(free, degrees, seconds)
