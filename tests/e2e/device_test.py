"""The virtual device on its own, talked to through its pseudo-terminal as the terminal would."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

from e2e_support import VirtualDevice, read_available, read_exactly, required_program

DEVICE = required_program("KORVEL_DEVICE")


def open_port(path):
    return os.open(path, os.O_RDWR | os.O_NOCTTY)


class DeviceTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def start(self, *args):
        device = VirtualDevice(DEVICE, *args)
        self.addCleanup(device.close)
        return device

    def open(self, path):
        fd = open_port(path)
        self.addCleanup(lambda: os.close(fd) if fd_is_open(fd) else None)
        return fd

    def test_echo_value_answers_each_byte_and_waits_for_the_next_terminal(self):
        link = os.path.join(self.folder.name, "com1")
        device = self.start("--link", link)
        self.assertRegex(device.path, r"^/dev/pts/\d+$")
        self.assertEqual(os.path.realpath(link), device.path)
        start_line = device.output.next_line(5)
        self.assertIn(f"RS232_COM1={link} ", start_line)

        # Two terminals one after the other: the first closing the port must not end the device.
        for sent, answer in [(b"A\x00\xff\r\n", b"65\r\n0\r\n255\r\n13\r\n10\r\n"), (b"7", b"55\r\n")]:
            fd = open_port(link)
            try:
                os.write(fd, sent)
                self.assertEqual(read_exactly(fd, len(answer), 20, "the answer"), answer)
                self.assertEqual(read_available(fd, 0.2), b"", "nothing beyond the answer")
            finally:
                os.close(fd)
            device.output.wait_for("terminal closed the port", 5)

        code, lines = device.stop(signal.SIGINT)
        self.assertEqual(code, 0)
        self.assertIn("received 65 'A'", lines)
        self.assertIn("received 255", lines)
        self.assertEqual(lines[-1], "sent 24 bytes, received 6 bytes")
        self.assertFalse(os.path.lexists(link), "the link is removed on exit")

    def test_sensor_lines_stop_after_exactly_the_bytes_asked_for(self):
        device = self.start("--sensor", "--bytes", "100000")
        fd = self.open(device.path)
        data = read_exactly(fd, 100000, 20, "the sensor stream")
        self.assertEqual(read_available(fd, 0.5), b"", "nothing beyond --bytes")
        lines = data.split(b"\r\n")
        for line in lines[:-1]:
            match = re.fullmatch(rb"T=(\d\d)\.\d C", line)
            self.assertIsNotNone(match, line)
            self.assertTrue(15 <= int(match.group(1)) <= 30, line)
        self.assertGreater(len(set(lines)), 10, "the readings vary")
        code, out = device.stop()
        self.assertEqual(code, 0)
        self.assertIn("done: sent 100000 bytes; Ctrl+C stops the device", out)
        self.assertEqual(out[-1], "sent 100000 bytes, received 0 bytes")

    def test_send_file_sends_the_file_byte_for_byte(self):
        content = bytes(range(256)) * 300 + b"end\r\n"
        path = os.path.join(self.folder.name, "data.bin")
        with open(path, "wb") as f:
            f.write(content)
        cases = [
            ([], content),
            (["--repeat", "--bytes", str(2 * len(content) + 7)], content + content + content[:7]),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                device = self.start("--send-file", path, *extra)
                fd = self.open(device.path)
                self.assertEqual(read_exactly(fd, len(expected), 20, "the file"), expected)
                self.assertEqual(read_available(fd, 0.3), b"")
                code, out = device.stop()
                self.assertEqual((code, out[-1]), (0, f"sent {len(expected)} bytes, received 0 bytes"))

    def test_rate_holds_the_stream_back(self):
        # 2000 bytes at 4000 bytes per second cannot arrive in much less than half a second.
        device = self.start("--sensor", "--rate", "4000", "--bytes", "2000")
        fd = self.open(device.path)
        started = time.monotonic()
        read_exactly(fd, 2000, 20, "the paced stream")
        self.assertGreater(time.monotonic() - started, 0.35)

    def test_command_line_mistakes_are_refused_with_a_reason(self):
        existing = os.path.join(self.folder.name, "taken")
        with open(existing, "w") as f:
            f.write("keep")
        cases = [
            (["--bogus"], 2, "unknown argument"),
            (["--rate", "100"], 2, "--rate and --bytes go with"),
            (["--sensor", "--rate", "0"], 2, "at least 1"),
            (["--sensor", "--bytes", "12x"], 2, "whole number"),
            (["--sensor", "--bytes"], 2, "needs a value"),
            (["--sensor", "--repeat"], 2, "--repeat goes with --send-file"),
            (["--sensor", "--send-file", existing], 2, "choose one"),
            (["--sensor", "--sensor"], 2, "given twice"),
            (["--send-file", os.path.join(self.folder.name, "missing")], 1, "cannot open"),
            (["--link", existing], 1, "cannot make the link"),
        ]
        for args, code, reason in cases:
            with self.subTest(args=args):
                result = subprocess.run([DEVICE, *args], capture_output=True, text=True, timeout=10)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertIn(reason, result.stderr)
        with open(existing) as f:
            self.assertEqual(f.read(), "keep", "an existing file is never replaced by the link")

        result = subprocess.run([DEVICE, "--help"], capture_output=True, text=True, timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertIn("--send-file PATH", result.stdout)


def fd_is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main(verbosity=2)
