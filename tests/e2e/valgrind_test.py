"""The built program under valgrind's memcheck, end to end: it opens the virtual device, sends a
typed number, receives the answer, saves it and quits with Command3. Any memory error, and any
block definitely lost, that the suppressions do not name fails the test."""

import os
import re
import shutil
import unittest

from e2e_support import HarnessError, VirtualDevice, required_program
from window_test import COMMAND1, COMMAND3, TEXT1, WindowSession

DEVICE = required_program("KORVEL_DEVICE")
VALGRIND = required_program("KORVEL_VALGRIND", "valgrind")
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")


class ValgrindTest(WindowSession):
    slow = 120
    settle = 3

    def setUp(self):
        super().setUp()
        self.valgrind_log = os.path.join(self.folder.name, "memcheck.log")
        self.launcher = [
            VALGRIND, "--tool=memcheck", "--error-exitcode=1", "--leak-check=full",
            "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
            # libdbus forks to look for a session bus; that child is not our program.
            "--child-silent-after-fork=yes", "--num-callers=40",
            f"--suppressions={SUPPRESSIONS}", f"--log-file={self.valgrind_log}"]

    def memcheck_report(self):
        with open(self.valgrind_log, encoding="utf-8", errors="replace") as log:
            return log.read()

    def test_open_send_receive_save_quit(self):
        link = os.path.join(self.folder.name, "com1")
        device = VirtualDevice(DEVICE, "--link", link)
        self.addCleanup(device.close)
        self.start_program(link)

        self.click(COMMAND1)
        device.output.wait_for("terminal opened the port", self.slow)
        self.click(TEXT1)
        self.screen.keys(self.window, "6", "5", "Return")
        device.output.wait_for(r"^received 65 'A'$", self.slow)
        self.save_until(b"65\r\n")

        self.click(COMMAND3)
        try:
            self.assert_program_ends()
        except AssertionError:
            raise AssertionError("memcheck found errors:\n" + self.memcheck_report()) from None
        report = self.memcheck_report()
        summary = re.search(r"ERROR SUMMARY: (\d+) errors", report)
        if summary is None:
            raise HarnessError("memcheck wrote no summary:\n" + report[-4000:])
        self.assertEqual(summary.group(1), "0", report)


if __name__ == "__main__":
    unittest.main(verbosity=2)
