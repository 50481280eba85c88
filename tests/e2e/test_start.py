import json
import os
import signal
import time
import unittest
import urllib.error
import urllib.request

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


def dashboard(path, body=None, timeout=10):
    """(status, body) of one request, retried until the dashboard listens."""
    request = urllib.request.Request("http://127.0.0.1:8787" + path,
                                     data=json.dumps(body).encode() if body else None)
    deadline = time.monotonic() + timeout
    while True:
        try:
            with urllib.request.urlopen(request, timeout=5) as reply:
                return reply.status, reply.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class FilesThatAreNotFiles(unittest.TestCase):
    """config.json as a folder once ended the start; dashboard.html as a FIFO tied up a
    dashboard thread for good."""

    def test_the_program_starts_on_the_defaults_and_answers_without_a_page(self):
        program = Program()
        self.addCleanup(program.close)
        (program.folder / "config.json").mkdir()
        os.mkfifo(program.folder / "dashboard.html")
        program.start()
        self.assertEqual(program.read_line(), "nenhum volante com force feedback encontrado\n")
        status, config = dashboard("/config")
        self.assertEqual((status, json.loads(config)["peso_pct"]), (200, 15))
        self.assertEqual(dashboard("/")[0], 404)
        status, config = dashboard("/toggle", {"key": "use_speed"})
        self.assertEqual((status, json.loads(config)["toggles"]["use_speed"]), (200, False))
        self.assertTrue((program.folder / "config.json").is_dir())
        self.assertEqual(program.stop(), 0)


if __name__ == "__main__":
    unittest.main()
