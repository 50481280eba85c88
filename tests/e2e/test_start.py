import signal
import unittest

from program import NO_WHEEL_LINE, Program


class StartAndStop(unittest.TestCase):
    def setUp(self):
        self.program = Program().start()

    def tearDown(self):
        self.program.close()

    def test_without_a_wheel_prints_the_line_and_runs_on_until_sigterm(self):
        self.assertEqual(self.program.read_line(), NO_WHEEL_LINE)
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.program.stop(signal.SIGTERM), 0)

    def test_sigint_ends_with_status_zero(self):
        self.program.read_line()
        self.assertEqual(self.program.stop(signal.SIGINT), 0)

    def test_a_second_start_warns_and_exits_one_while_the_first_runs_on(self):
        self.program.read_line()
        status, out, err = self.program.run_to_end()
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertIn("O programa ja esta aberto.\nFecha a instancia anterior antes de abrir de novo.", err)
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.program.stop(), 0)

    def test_a_new_start_succeeds_once_the_first_has_ended(self):
        self.program.read_line()
        self.program.stop()
        second = Program(runtime_dir=self.program.runtime_dir).start()
        try:
            self.assertEqual(second.read_line(), NO_WHEEL_LINE)
            self.assertEqual(second.stop(), 0)
        finally:
            second.close()


if __name__ == "__main__":
    unittest.main()
