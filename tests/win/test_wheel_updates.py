"""What each effect update of the .exe asks of DirectInput, from Wine's own line for every
IDirectInputEffect::SetParameters, beside what the fake wheel receives: the Windows build's SDL2
(patched by cmake/sdl2-dinput-update-changed.patch) sends only the parameters that changed."""

import sys
import time
import unittest
from pathlib import Path

from test_program import request
from test_wheel import WineWheelCase, wait_for
from wine_program import TracedProgram

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
from drive import POSITION  # noqa: E402

# DirectInput's DIEP_* flags.
DURATION = 0x1
TRIGGERBUTTON = 0x8
TRIGGERREPEATINTERVAL = 0x10
DIRECTION = 0x40
ENVELOPE = 0x80
TYPESPECIFICPARAMS = 0x100
STARTDELAY = 0x200
LEVEL_AND_DIRECTION = TYPESPECIFICPARAMS | DIRECTION


def named(flags):
    return [f"{value:#x}" for value in flags]


class UpdatesUnderWine(WineWheelCase):
    def new_program(self):
        return TracedProgram(wheel=self.wheel)

    def test_each_update_asks_only_for_what_changed(self):
        self.wheel.plug_in(position=0)
        self.program.start()
        self.check_sweep(self.wait_for_sweep())
        self.assertTrue(wait_for(lambda: self.settled_at(0), "the wheel at rest"))
        swept = self.program.set_parameters()
        # Twenty rising steps to the left, twenty to the right, and let go: a new level each
        # time, and a new direction at the first step of each side.
        self.assertEqual(named(swept), named([LEVEL_AND_DIRECTION] + [TYPESPECIFICPARAMS] * 19 +
                                             [LEVEL_AND_DIRECTION] + [TYPESPECIFICPARAMS] * 20))

        # At rest nothing changes, so no tick asks for anything, though the ticks go on.
        rest_start, ticks_before = self.program.mark(), request("GET", "/forces")[1]["latest"]
        time.sleep(2)
        at_rest = self.program.set_parameters(rest_start)
        ticks = request("GET", "/forces")[1]["latest"] - ticks_before
        self.assertGreater(ticks, 100)
        self.assertEqual(named(at_rest), [])

        # A new level is the type-specific parameters alone, and it reaches the wheel.
        moved = self.program.mark()
        self.wheel.set_position(POSITION)
        self.assertTrue(wait_for(lambda: self.settled_at(4297), "the spring at 16384"))
        steered = self.program.set_parameters(moved)
        self.assertTrue(steered)
        self.assertEqual(named(steered), named([TYPESPECIFICPARAMS] * len(steered)))

        # Nothing after the start ever asks for what the program never changes.
        never = DURATION | TRIGGERBUTTON | TRIGGERREPEATINTERVAL | ENVELOPE | STARTDELAY
        everything = self.program.set_parameters()
        self.assertEqual([f for f in everything if f & never], [], named(everything))


if __name__ == "__main__":
    unittest.main()
