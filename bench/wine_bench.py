"""What the Wine benchmarks share: the built .exe and its fake host SDL2 wheel, reached through
the test suite's own helpers."""

import os
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def fake_wheel(build):
    """The fake wheel of the Windows build in `build`, with the environment that the Wine test
    helpers read set for it."""
    build = Path(build).resolve()
    os.environ.update(FFB_TRAY_EXE=str(build / "ffb_tray.exe"),
                      FFB_WINE_RUN=str(ROOT / "cmake/wine-run.sh"),
                      FFB_FAKE_WHEEL_LIB=str(build / "tests/win/fake_wheel"))
    sys.path[:0] = [str(ROOT / "tests/win"), str(ROOT / "tests/support")]
    from wine_program import FakeWheel
    return FakeWheel()
