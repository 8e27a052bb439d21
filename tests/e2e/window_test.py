"""The built program end to end: its window under a private Xvfb, driven with xdotool, our serial
library on a pseudo-terminal (RS232_COM1 names the device end the program opens)."""

import os
import signal
import subprocess
import tempfile
import termios
import time
import unittest

from e2e_support import (COMMAND1, COMMAND3, COMMAND6, FRAME, TEXT1, HarnessError, Screen,
                         VirtualDevice, Xvfb, capture_records, displayed, program_environment,
                         read_available, read_exactly, required_program, start, stop_process,
                         wait_until)
from window_ping import WindowPinger

PROGRAM = required_program("KORVEL_PROGRAM")
DEVICE = required_program("KORVEL_DEVICE")
# A librs232.so that logs each call to the file KORVEL_CALL_LOG names.
CALL_LOG_LIBRARY = os.environ.get("KORVEL_CALL_LOG_LIBRARY")

SLOW = 90  # seconds for anything that needs the program to start or answer (sanitizer builds)


class WindowSession(unittest.TestCase):
    """A private X server and a temporary folder for one run of the program; the test classes
    build on it."""

    # What the program is started under (a memory checker, say), and the deadline for anything
    # that needs the program to start or answer.
    launcher = []
    slow = SLOW
    settle = 0.3  # seconds for the first paint and the focus to settle before any input

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        self.screen = Screen(self.xvfb.display)

    def start_program(self, port_path, **extra_env):
        env = program_environment(self.xvfb.display, port_path, self.folder.name)
        env.update(extra_env)
        # The program's messages go to a file: a pipe nobody reads could fill and stall it.
        self.log_path = os.path.join(self.folder.name, "korvel.log")
        with open(self.log_path, "wb") as log:
            self.program = start([*self.launcher, PROGRAM], cwd=self.folder.name, env=env,
                                 stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(stop_process, self.program)
        try:
            self.window = self.screen.visible_window_of(self.program.pid, self.slow)
        except HarnessError:
            stop_process(self.program)
            raise HarnessError("no window: " + self.program_messages()) from None
        self.assertIn("KORVEL", self.screen.window_name(self.window))
        time.sleep(self.settle)

    def program_messages(self):
        with open(self.log_path, "rb") as log:
            return log.read().decode(errors="replace")[-4000:]

    def click(self, control):
        self.screen.click(self.window, FRAME[0] + control[0], FRAME[1] + control[1])

    def save_until(self, expected_text):
        """Presses Command6 until the newest record of DATA.TXT holds expected_text (the pane
        fills on the program's timer); returns the texts of all records."""
        path = os.path.join(self.folder.name, "DATA.TXT")
        last = [b""]

        def saved():
            self.click(COMMAND6)
            time.sleep(0.2)
            if not os.path.exists(path):
                return None
            with open(path, "rb") as f:
                texts = capture_records(f.read())
            last[0] = texts[-1]
            return texts if texts[-1] == expected_text else None

        try:
            return wait_until(saved, self.slow, "DATA.TXT to hold what the device sent", interval=0.3)
        except HarnessError as error:
            raise AssertionError(f"{error}; newest record: {last[0][:200]!r}") from None

    def assert_program_ends(self):
        try:
            code = self.program.wait(timeout=self.slow)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end") from None
        self.assertEqual(code, 0, self.program_messages())


class WindowTest(WindowSession):
    def test_bytes_both_ways_saved_byte_for_byte_then_quit(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        slave_path = os.ttyname(slave)
        # Let go of our end's twin: the master then shows a hang-up until the program opens it.
        os.close(slave)
        self.start_program(slave_path)
        self.assertEqual(self.screen.window_position(self.window), (124, 88))

        # The focus starts in the send pane: the digits land there before anything is clicked.
        # Clicking Command1 takes the focus, so a click at the end of the pane brings it back for
        # the Enter that sends the number as one byte (an empty line would send 0).
        self.screen.keys(self.window, "6", "5")
        self.click(COMMAND1)
        self.click(TEXT1)
        self.screen.keys(self.window, "Return")
        self.assertEqual(read_exactly(master, 1, SLOW, "the typed byte"), b"A")
        self.assertEqual(read_available(master, 0.5), b"", "only one byte for one Enter")

        # Every byte value, with line ends of each kind, from the device side.
        sent = bytes(range(256)) + b"first line\r\nLF only\nCR only\rlast"
        os.write(master, sent)
        texts = self.save_until(displayed(sent))
        for text in texts:
            self.assertTrue(displayed(sent).startswith(text), "an earlier record is a prefix")

        self.click(COMMAND3)
        self.assert_program_ends()

    def test_virtual_device_answers_typed_number_then_close_box(self):
        link = os.path.join(self.folder.name, "com1")
        device = VirtualDevice(DEVICE, "--link", link)
        self.addCleanup(device.close)
        self.start_program(link)

        self.click(COMMAND1)
        device.output.wait_for("terminal opened the port", SLOW)
        self.click(TEXT1)
        self.screen.keys(self.window, "6", "5", "Return")
        device.output.wait_for(r"^received 65 'A'$", SLOW)
        # The device answers "65" CR LF, which the pane shows as the line 65.
        self.save_until(b"65\r\n")

        self.screen.ask_to_close(self.window)
        self.assert_program_ends()
        device.output.wait_for("terminal closed the port", SLOW)
        code, lines = device.stop(signal.SIGINT)
        self.assertEqual((code, lines[-1]), (0, "sent 4 bytes, received 1 bytes"))


class StalledDeviceTest(WindowSession):
    """A device that takes no bytes (its output held, as flow control holds it) holds up neither
    the window nor reception; the bytes typed meanwhile reach it in order once it takes bytes
    again."""

    def test_window_answers_while_the_device_takes_nothing(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.start_program(os.ttyname(slave))
        pinger = WindowPinger(self.xvfb.display, self.window, give_up=SLOW)
        self.addCleanup(pinger.close)

        self.click(COMMAND1)
        self.click(TEXT1)
        self.screen.keys(self.window, "6", "5", "Return")
        self.assertEqual(read_exactly(master, 1, SLOW, "the first typed byte"), b"A")

        # The terminal's output held: whatever the program writes waits.
        termios.tcflow(slave, termios.TCOOFF)
        self.screen.keys(self.window, "6", "6", "Return", "6", "7", "Return")
        # Each ping is handled after the keys before it: a send that waited on the device would
        # hold the answer back until the send gave up.
        slowest = max(pinger.round_trip(tag) or SLOW for tag in range(1, 11))
        self.assertLess(slowest, 1.0, "the window waited on the device")
        self.assertEqual(read_available(master, 0.5), b"", "the device took nothing meanwhile")
        # Reception goes on.
        os.write(master, b"meanwhile\r")
        self.save_until(b"meanwhile\r\n")

        termios.tcflow(slave, termios.TCOON)
        self.assertEqual(read_exactly(master, 2, SLOW, "the bytes typed meanwhile"), b"BC")
        self.assertEqual(read_available(master, 0.5), b"", "each byte once")

        self.click(COMMAND3)
        self.assert_program_ends()


class QuitSignalTest(WindowSession):
    """A kill, a logout or Ctrl+C in the starting terminal runs the quit sequence: DTR off, RTS off
    and the port closed, once, and the program ends with the status a shell shows for the
    signal."""

    def test_each_signal_runs_the_quit_sequence_once(self):
        if not CALL_LOG_LIBRARY:
            self.skipTest("KORVEL_CALL_LOG_LIBRARY is not set; run the test through ctest")
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                log = os.path.join(self.folder.name, f"calls-{sig.name}.txt")
                self.start_program("unused", KORVEL_CALL_LOG=log,
                                   LD_LIBRARY_PATH=os.path.dirname(CALL_LOG_LIBRARY))
                self.click(COMMAND1)
                wait_until(lambda: os.path.exists(log), self.slow, "the open to reach the library")
                self.program.send_signal(sig)
                self.assertEqual(self.program.wait(timeout=self.slow), 128 + sig,
                                 self.program_messages())
                with open(log) as f:
                    calls = f.read().splitlines()
                self.assertEqual(calls, ["OPENCOM 1 1200 0 8 0 100 1", "DTR 1 0", "RTS 1 0",
                                         "CLOSECOM 1"])

    def test_sigterm_closes_the_virtual_device_port(self):
        link = os.path.join(self.folder.name, "com1")
        device = VirtualDevice(DEVICE, "--link", link)
        self.addCleanup(device.close)
        self.start_program(link)
        self.click(COMMAND1)
        device.output.wait_for("terminal opened the port", SLOW)
        self.program.send_signal(signal.SIGTERM)
        self.assertEqual(self.program.wait(timeout=self.slow), 128 + signal.SIGTERM,
                         self.program_messages())
        device.output.wait_for("terminal closed the port", SLOW)


class NoDisplayTest(unittest.TestCase):
    """Without a display to show the window on, the program says so in one line and ends with
    status 1, not with the toolkit's abort and a core dump."""

    def test_one_line_and_status_1(self):
        taken = {int(name[1:]) for name in os.listdir("/tmp/.X11-unix")
                 if name[1:].isdigit()} if os.path.isdir("/tmp/.X11-unix") else set()
        free = next(n for n in range(90, 1000) if n not in taken)
        with tempfile.TemporaryDirectory() as folder:
            for display, reason in ((None, "DISPLAY is not set"),
                                    (f":{free}", f"the display :{free} cannot be reached")):
                with self.subTest(display=display):
                    env = {k: v for k, v in os.environ.items()
                           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                        "XDG_SESSION_TYPE", "LD_LIBRARY_PATH")}
                    env["XDG_RUNTIME_DIR"] = folder
                    if display:
                        env["DISPLAY"] = display
                    result = subprocess.run([PROGRAM], cwd=folder, env=env, capture_output=True,
                                            text=True, timeout=SLOW)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    lines = result.stderr.splitlines()
                    self.assertEqual(len(lines), 1, result.stderr)
                    self.assertTrue(lines[0].startswith("korvel: cannot show the window: "),
                                    lines[0])
                    self.assertIn(reason, lines[0])
                    self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
