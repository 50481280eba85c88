"""The Linux program links the system's shared SDL2, as Debian expects of a packaged program:
the player's updates bring SDL's support for new wheels, and only the back-ends SDL loads at
run time come into the process."""

import subprocess
import unittest

from program import BINARY


class Linking(unittest.TestCase):
    def test_the_program_loads_the_systems_libsdl2(self):
        listed = subprocess.run(["ldd", str(BINARY)], capture_output=True, text=True,
                                check=True, timeout=30).stdout
        sdl = [line for line in listed.splitlines() if "libSDL2-2.0.so.0" in line]
        self.assertEqual(len(sdl), 1, listed)
        self.assertNotIn("not found", sdl[0])


if __name__ == "__main__":
    unittest.main()
