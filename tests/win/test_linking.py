"""The Windows program stays one self-contained .exe: SDL2 and the C++ runtime are inside it,
and it imports only Windows' own DLLs."""

import subprocess
import unittest

from wine_program import EXE

# Those that a mingw-w64 build would otherwise need beside the .exe.
NOT_SYSTEM = ("sdl2.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll")


class Linking(unittest.TestCase):
    def test_the_exe_imports_no_sdl2_or_mingw_runtime_dll(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(EXE)], capture_output=True,
                              text=True, check=True, timeout=60).stdout
        imported = [line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                    if line.strip().startswith("DLL Name:")]
        self.assertIn("kernel32.dll", imported)
        self.assertEqual([dll for dll in imported if dll in NOT_SYSTEM], [])


if __name__ == "__main__":
    unittest.main()
