#!/usr/bin/env python3
"""Checks the Wine helpers against the Wine installed here: a COM port mapped through the registry
survives the server's restarts and leads through the test's own link, a program's output ends
with the program, and closing leaves no server and no prefix."""
import os
import pty
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import WinePrefix, output_lines, set_link  # noqa: E402


class WinePrefixTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = WinePrefix()

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()

    def restart(self):
        self.wine.stop_server()
        result = self.wine.run(["cmd", "/c", "exit", "0"])
        self.assertEqual(result.returncode, 0)

    def test_mapped_port_outlives_server_restarts_and_follows_its_link(self):
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        link = self.wine.device_link("com2")
        set_link(link, os.ttyname(slave))
        self.wine.map_port(2, link)
        self.assertEqual(self.wine.port_link(2), link)
        self.restart()
        self.assertEqual(self.wine.port_link(2), link)
        self.assertEqual(os.path.realpath(link), os.ttyname(slave))

    def test_output_ends_with_the_program(self):
        program = self.wine.start(["cmd", "/c", "echo one&& echo two"], stdout=subprocess.PIPE)
        self.addCleanup(program.stdout.close)
        self.assertEqual(list(output_lines(program)), ["one\n", "two\n"])
        self.assertEqual(program.returncode, 0)

    def test_close_ends_the_server_and_removes_the_prefix(self):
        with WinePrefix() as other:
            path = other.path
            server = subprocess.run([other.wineserver, "-k0"],
                                    env=other.environment(), capture_output=True)
            self.assertEqual(server.returncode, 0, "a server runs while the prefix is open")
        self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
