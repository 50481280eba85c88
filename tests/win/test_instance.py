import time
import unittest

from wine_program import NO_WHEEL_LINE, WineProgram


class SingleInstanceUnderWine(unittest.TestCase):
    """A second copy while the first runs: test_warning_box.py."""

    def setUp(self):
        self.program = WineProgram().start()

    def tearDown(self):
        self.program.close()

    def test_without_a_wheel_prints_the_line_and_runs_on(self):
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        time.sleep(1)
        self.assertTrue(self.program.running())

    def test_a_new_start_succeeds_once_the_first_has_ended(self):
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        self.program.stop()
        second = WineProgram().start()
        try:
            self.assertEqual(second.read_line(), NO_WHEEL_LINE)
            self.assertTrue(second.running())
        finally:
            second.close()


class NonAsciiFolder(unittest.TestCase):
    def test_runs_from_a_folder_whose_name_has_non_ascii_letters(self):
        program = WineProgram(subfolder="Jo\u00e3o/Jogos/ffb").start()
        try:
            self.assertEqual(program.read_line(), NO_WHEEL_LINE)
            self.assertTrue(program.running())
        finally:
            program.close()


if __name__ == "__main__":
    unittest.main()
