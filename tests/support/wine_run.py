#!/usr/bin/env python3
"""Runs a Windows program under Wine for ctest, as the cross build's emulator:

    wine_run.py PREFIX TEMPLATE PROGRAM [ARGUMENTS...]

PREFIX is the tests' prefix in the build tree, made the first time as a copy of the TEMPLATE folder
(booted once) and kept. Its server stays up for half a minute after each program, so that the many
short programs of a test run start in about 0.3 s instead of 2 s. The program's output (standard
output and error together) is passed on with CR LF made LF, since ctest and GoogleTest's test
listing read lines, and its exit code is returned.

With KORVEL_WINE_XVFB=1 in the environment the program gets a private Xvfb for the windows it
makes (Wine makes none without an X display), in a prefix of its own (PREFIX-display) whose server
ends with it; otherwise it has no display.
"""
import ctypes
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_support import (find_wine, find_wineserver, output_lines, shared_prefix,  # noqa: E402
                          start_server, stop_server, wine_environment)

SERVER_STAYS = 30  # seconds after the last program


def _die_with_parent():
    """Run in the child before exec: a ctest timeout that ends this script ends the program."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: wine_run.py PREFIX TEMPLATE PROGRAM [ARGUMENTS...]")
    prefix, template, program, *arguments = sys.argv[1:]
    wine = find_wine()
    wineserver = find_wineserver(wine)
    xvfb = None
    if os.environ.get("KORVEL_WINE_XVFB") == "1":
        # A prefix of its own, whose server (and Wine's desktop on the display) ends with the
        # program: the next program's display is another one.
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
        from e2e_support import Xvfb
        prefix += "-display"
        xvfb = Xvfb()
    try:
        shared_prefix(prefix, template, wine)
        start_server(wineserver, prefix, None if xvfb else SERVER_STAYS)
        process = subprocess.Popen([wine, program, *arguments],
                                   env=wine_environment(prefix, xvfb and xvfb.display),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        for line in output_lines(process):
            sys.stdout.write(line)
            sys.stdout.flush()
        return process.returncode
    finally:
        if xvfb:
            stop_server(wineserver, prefix)
            xvfb.close()

if __name__ == "__main__":
    sys.exit(main())
