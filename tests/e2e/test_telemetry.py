"""The telemetry socket of the real program, seen from outside as the game's exporter sees it."""

import os
import socket
import subprocess
import time
import unittest
from pathlib import Path

from blackbox import wait_for
from program import Program

SENDER = Path(os.environ["FFB_TELEMETRY_SEND"])


def try_connect(path):
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        client.connect(str(path))
        return client
    except OSError:
        client.close()
        return None


def is_refused(path):
    client = try_connect(path)
    if client is None:
        return True
    # A connection that slipped into the queue must at least be cut at once.
    client.settimeout(2)
    try:
        return client.recv(1) == b""
    except OSError:
        return True
    finally:
        client.close()


class TelemetrySocket(unittest.TestCase):
    def setUp(self):
        self.program = Program().start()
        self.socket_path = self.program.runtime_dir / "dirive"
        self.clients = []

    def tearDown(self):
        for client in self.clients:
            client.close()
        self.program.close()

    def connect(self):
        client = wait_for(lambda: try_connect(self.socket_path), "the telemetry socket",
                          interval=0.01)
        self.clients.append(client)
        return client

    def send_tool(self, *arguments, stdin=b""):
        return subprocess.run([str(SENDER), *arguments], input=stdin, env=self.program.env(),
                              capture_output=True, timeout=30)

    def test_one_client_at_a_time_and_a_new_socket_about_a_second_after_it_leaves(self):
        client = self.connect()
        client.sendall("HEADER§Speed§GearBODY§3§1BODY§4§2".encode())
        # The listening socket is closed once the client is accepted.
        wait_for(lambda: is_refused(self.socket_path), "the socket to refuse", timeout=5,
                 interval=0.01)
        refused = self.send_tool(stdin="HEADER§Speed".encode())
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn(str(self.socket_path), refused.stderr.decode())

        client.close()
        left = time.monotonic()
        again = wait_for(lambda: try_connect(self.socket_path), "a new socket", interval=0.01)
        self.clients.append(again)
        pause = time.monotonic() - left
        self.assertGreaterEqual(pause, 0.8)
        self.assertLess(pause, 5)
        self.assertIsNone(self.program.process.poll())

    def test_hostile_bytes_never_end_the_program(self):
        client = self.connect()
        stream = (b"\xff\xfe\xc2" + "HEADER§Speed§Gear§RPMMax".encode() + b"\xc2"
                  + "BODY§nan§inf§-1e999".encode() + b"\x00\x80" * 1000
                  + "BODY§".encode() + b"x" * (3 * 1024 * 1024) + "BODY§1§2§3".encode())
        client.sendall(stream)
        client.close()
        self.connect().sendall("HEADER§SpeedBODY§2BODY§".encode())
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.program.stop(), 0)

    def test_the_sender_writes_a_file_into_the_running_program(self):
        stream = self.program.folder / "drive.txt"
        stream.write_text("HEADER§Speed§Gear\nBODY§12.5§2\nBODY§13§2\nBODY§14§3\n",
                          encoding="utf-8")
        wait_for(self.socket_path.exists, "the telemetry socket", interval=0.01)
        done = self.send_tool("--rate", "50", str(stream))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, b"")
        self.assertIsNone(self.program.process.poll())


class SenderWithoutProgram(unittest.TestCase):
    def test_says_no_program_listens_and_fails(self):
        program = Program()
        try:
            done = subprocess.run([str(SENDER)], input=b"HEADER\xc2\xa7Speed", env=program.env(),
                                  capture_output=True, timeout=30)
        finally:
            program.close()
        self.assertEqual(done.returncode, 1)
        self.assertIn("nenhum programa escutando", done.stderr.decode())

    def test_explains_its_usage(self):
        done = subprocess.run([str(SENDER), "--rate", "fast"], capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 2)
        self.assertIn("uso: ffb_telemetry_send", done.stderr.decode())


if __name__ == "__main__":
    unittest.main()
