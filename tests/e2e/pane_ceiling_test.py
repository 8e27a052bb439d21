"""The receive pane at its ceiling, end to end: under a small address-space limit (prlimit --as) a
flood fills the pane; the window says so once, still answers, saves every byte it shows, and reads
on after the pane is cleared. Not in sanitizer builds, whose shadow memory needs the address space."""

import os
import re
import select
import threading
import time
import unittest

from e2e_support import COMMAND1, COMMAND6, required_program, stop_process, wait_until
from window_ping import WindowPinger
from window_test import SLOW, WindowSession, capture_records

PRLIMIT = required_program("KORVEL_PRLIMIT", "prlimit")
COMMAND4 = (280 + 65 // 2, 368 + 41 // 2)  # "Smazat čtení"
MiB = 1 << 20
# The address space the program may map beyond what it has mapped once its window shows.
HEADROOM = 400 * MiB


def mapped_bytes(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmSize:\s+(\d+) kB", status.read()).group(1)) * 1024


class Flood:
    """Writes numbered lines into the device end of a pseudo-terminal until the program stops
    taking them; keeps what it wrote."""

    def __init__(self, master):
        self.master = master
        self.sent = bytearray()
        self.stop = False
        self.last_progress = time.monotonic()
        os.set_blocking(master, False)
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        line = 0
        pending = b""
        while not self.stop:
            if not pending:
                pending = b"".join(b"%09d %s\r" % (line + i, b"x" * 50) for i in range(1000))
                line += 1000
            try:
                written = os.write(self.master, pending)
            except BlockingIOError:
                select.select([], [self.master], [], 0.1)
                continue
            self.sent += pending[:written]
            pending = pending[written:]
            self.last_progress = time.monotonic()

    def stalled_for(self):
        return time.monotonic() - self.last_progress

    def close(self):
        self.stop = True
        self.thread.join(10)


def displayed(received):
    return bytes(received).replace(b"\r", b"\r\n")


class PaneCeilingTest(WindowSession):
    def find_window_named(self, name):
        def find():
            code, out = self.screen.xdotool("search", "--name", name)
            return out.split()[0] if code == 0 and out else None
        return wait_until(find, self.slow, f"a window named {name!r}", interval=0.3)

    def saved_records(self):
        path = os.path.join(self.folder.name, "DATA.TXT")
        with open(path, "rb") as f:
            return capture_records(f.read())

    def test_a_flood_fills_the_pane_which_saves_and_reads_on_after_a_clear(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        port = os.ttyname(slave)

        # How much the program maps once its window shows, to give it a limit just above that.
        self.start_program(port)
        baseline = mapped_bytes(self.program.pid)
        stop_process(self.program)
        self.launcher = [PRLIMIT, f"--as={baseline + HEADROOM}", "--"]
        self.start_program(port)
        pinger = WindowPinger(self.xvfb.display, self.window, give_up=SLOW)
        self.addCleanup(pinger.close)

        self.click(COMMAND1)
        flood = Flood(master)
        self.addCleanup(flood.close)
        try:
            full = self.find_window_named("Okno čtení je plné")
        except AssertionError as error:
            raise AssertionError(f"{error}; {len(flood.sent)} bytes sent, program "
                                 f"{self.program.poll()}: {self.program_messages()}") from None
        # Its OK button closes the message, which might cover the buttons below.
        self.screen.keys(full, "Return")
        # The program takes nothing more: the library and the system fill up, then the flood
        # waits.
        wait_until(lambda: flood.stalled_for() > 2, self.slow, "the flood to stall")
        self.assertIsNone(self.program.poll(), self.program_messages())
        self.assertIsNotNone(pinger.round_trip(1), "the window stopped answering")

        # Every byte shown is saved, as it came.
        self.click(COMMAND6)
        # The save runs on the window's thread: answered, the ping says it has ended.
        self.assertIsNotNone(pinger.round_trip(2), "the window stopped answering")
        first = self.saved_records()[-1]
        shown = displayed(flood.sent)
        self.assertGreater(len(first), 8 * MiB)
        self.assertLess(len(first), HEADROOM / 2)
        self.assertEqual(first, shown[:len(first)], "the saved text is what was received")

        # Cleared, the pane reads on: what waited, and what the flood writes from then on.
        self.click(COMMAND4)
        wait_until(lambda: flood.stalled_for() < 0.5, self.slow, "the flood to go on")
        flood.close()
        total = displayed(flood.sent)

        tags = iter(range(3, 1000))

        def saved_all():
            self.click(COMMAND6)
            self.assertIsNotNone(pinger.round_trip(next(tags)), "the window stopped answering")
            last = self.saved_records()[-1]
            return last if last == b" " + total[len(first):] else None
        wait_until(saved_all, self.slow, "the rest of the flood in the pane", interval=0.5)
        self.assertIsNone(self.program.poll(), self.program_messages())


if __name__ == "__main__":
    unittest.main(verbosity=2)
