"""One steady drive for the tests that follow telemetry all the way to the wheel's level, on
Linux (test_wheel.py) and under Wine (tests/win/test_wheel.py): the telemetry, the position,
and the level worked by hand through the force formulas."""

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
