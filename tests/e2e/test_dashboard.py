"""The real program's dashboard while other local clients hold every connection they can: a new
request is still answered promptly."""

import http.client
import resource
import socket
import time
import unittest

from program import Program

PORT = 8787
# Far above the milliseconds an answer takes, far below the 9 to 70 s that a server whose slots
# stay held made a request wait.
PROMPT = 3.0


def get_state():
    """Status of GET /state and the seconds it took, or None when nobody answers."""
    began = time.monotonic()
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=30)
    try:
        connection.request("GET", "/state")
        status = connection.getresponse().status
    except OSError:
        status = None
    finally:
        connection.close()
    return status, time.monotonic() - began


def open_connections(count):
    connections = []
    for _ in range(count):
        connection = socket.create_connection(("127.0.0.1", PORT), timeout=10)
        connections.append(connection)
    return connections


def close_all(connections):
    for connection in connections:
        connection.close()


class FloodedDashboard(unittest.TestCase):
    def setUp(self):
        self.program = Program().start()
        self.addCleanup(self.program.close)
        deadline = time.monotonic() + 10
        while get_state()[0] != 200:
            self.assertLess(time.monotonic(), deadline, "the dashboard never answered")
            time.sleep(0.05)

    def assert_answered_promptly(self):
        status, seconds = get_state()
        self.assertEqual(status, 200)
        self.assertLess(seconds, PROMPT)

    def test_300_connections_dribbling_their_heads_do_not_hold_off_a_request(self):
        slow = open_connections(300)
        self.addCleanup(close_all, slow)
        for byte in b"GET":
            for connection in slow:
                try:
                    connection.send(bytes([byte]))
                except OSError:
                    pass  # already closed by the server to make room
            time.sleep(0.5)
        self.assert_answered_promptly()

    def test_2000_idle_connections_opened_at_once_do_not_hold_off_a_request(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = 2000 + 100
        if soft < wanted and (hard == resource.RLIM_INFINITY or hard >= wanted):
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        # Fewer where the hard limit forbids 2,000; still far above the server's slots.
        count = min(2000, resource.getrlimit(resource.RLIMIT_NOFILE)[0] - 100)
        idle = open_connections(count)
        self.addCleanup(close_all, idle)
        self.assert_answered_promptly()


if __name__ == "__main__":
    unittest.main()
