#!/usr/bin/env python3
"""Plays the device for rs232_wine_check.exe: a pseudo-terminal whose slave Wine presents as COM1.

Usage: device.py PROGRAM. Runs the program in a Wine prefix of its own (a copy of the template
that KORVEL_WINE_TEMPLATE names, if set), follows its "step:" lines, checks what the device side
can see, and prints the program's lines and its own. Where the program has to wait until the
device has checked something, the device says so with a line on the program's standard input.
Exits non-zero on any failure.

COM1 is mapped through Wine's registry to a link of this script's own, which points at the current
pseudo-terminal: unplugging removes the link, plugging in points it at a new pair.
"""
import os
import pty
import select
import subprocess
import sys
import termios
import threading
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from wine_support import WinePrefix, output_lines, set_link  # noqa: E402

program = os.path.abspath(sys.argv[1])
results = {"passed": 0, "failed": 0}


def check(ok, what):
    print(("PASS: " if ok else "FAIL: ") + what, flush=True)
    results["passed" if ok else "failed"] += 1


def plug_in(link):
    """A new device: a pair whose slave the link behind COM1 points at, replaced in one step."""
    master, slave = pty.openpty()
    tty.setraw(master)
    path = os.ttyname(slave)
    os.close(slave)
    os.set_blocking(master, False)
    set_link(link, path)
    return master, path


# Bounds a wait only against a hang: how fast Wine moves bytes on a busy machine is no measure.
STUCK = 60


class Flood(threading.Thread):
    """Writes FLOOD pattern bytes as fast as the line takes them, counting the writes it refuses.
    Gives up once the line has taken nothing for STUCK seconds."""

    def __init__(self, master):
        super().__init__(daemon=True)
        self.master, self.sent, self.refused = master, 0, 0

    def run(self):
        pattern = bytes(i % 251 for i in range(251 * 256))
        last_taken = time.time()
        while self.sent < FLOOD and time.time() - last_taken < STUCK:
            start = self.sent % 251
            piece = pattern[start:start + min(64 * 1024, FLOOD - self.sent)]
            try:
                self.sent += os.write(self.master, piece)
                last_taken = time.time()
            except BlockingIOError:
                self.refused += 1
                select.select([], [self.master], [], 0.02)

    def wait_held(self):
        """Waits until the program's port holds its 8 MiB and the device is held back: it keeps
        trying and the line keeps refusing it. The device finds the line full long before that
        (it is faster than the port), so only refusals from then on count, and a pause in which
        the device did not even try proves nothing. The bytes sent, and whether it was held."""
        last, last_growth = self.sent, time.time()
        while self.sent < 8 << 20 and time.time() - last_growth < STUCK:
            time.sleep(0.05)
            if self.sent > last:
                last, last_growth = self.sent, time.time()
        start = time.time()
        while self.sent >= 8 << 20 and time.time() - start < STUCK:
            sent, refused = self.sent, self.refused
            time.sleep(0.5)
            if self.sent == sent and self.refused >= refused + 3:
                return sent, True
        return self.sent, False


FLOOD = 12 * 1024 * 1024


def read_some(master, count, seconds):
    data = b""
    end = time.time() + seconds
    while len(data) < count and time.time() < end:
        if select.select([master], [], [], 0.05)[0]:
            try:
                data += os.read(master, count - len(data))
            except OSError:
                time.sleep(0.05)  # no side open yet
    return data


def play(wine):
    link = wine.device_link("com1")
    master, path = plug_in(link)
    wine.map_port(1, link)
    proc = wine.start([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                      stderr=subprocess.DEVNULL, cwd=os.path.dirname(program))
    # A program that hangs is ended, which ends its output and fails the run. Its steps wait for
    # what they mean, each bounded by STUCK, so only a hang comes near this.
    watchdog = threading.Timer(500, proc.kill)
    watchdog.start()
    for line in output_lines(proc):
        print(line, end="", flush=True)
        step = line[len("step: "):].strip() if line.startswith("step: ") else None
        if step == "check-settings":
            fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            attrs = termios.tcgetattr(fd)
            os.close(fd)
            cflag = attrs[2]
            check(attrs[5] == termios.B19200 and cflag & termios.PARODD and cflag & termios.CSTOPB,
                  "the line is set to 19200 baud, odd parity, two stop bits")
        elif step == "echo-256":
            got = read_some(master, 256, STUCK)
            check(got == bytes(range(256)), "the device gets every byte value in order")
            os.write(master, got)
        elif step == "flood":
            flood = Flood(master)
            flood.start()
            sent, held = flood.wait_held()
            check(held and 8 << 20 <= sent < FLOOD,
                  f"the device is held back while nothing is read ({sent} bytes sent)")
            proc.stdin.write(b"held\n")
            proc.stdin.flush()
        elif step == "send-three":
            flood.join(30)
            os.write(master, bytes([1, 2, 3]))
        elif step == "unplug":
            time.sleep(0.3)
            os.close(master)
            os.remove(link)
        elif step == "replug":
            master, path = plug_in(link)
            got = b""
            end = time.time() + STUCK
            while b"S" not in got and time.time() < end:
                os.write(master, b"R")
                got += read_some(master, 16, 0.1)
            check(b"S" in got, f"the reopened port sends to the device (it got {len(got)} bytes: "
                               f"{got[:8].hex()}...{got[-8:].hex()})")
    watchdog.cancel()
    check(proc.wait() == 0, "the program exits with 0")


with WinePrefix() as wine:
    play(wine)
print(f"device.py: {results['passed']} passed, {results['failed']} failed", flush=True)
sys.exit(1 if results["failed"] else 0)
