"""Round trips to a window's event loop, measured from outside the program.

A window manager asks whether a window still answers by sending it a _NET_WM_PING client message;
the program answers by sending the message back to the root window. The X server only passes the
messages on: the answer is written by the program's own event loop, after every event queued before
the ping has been handled (with Qt, on the window's thread, between timer ticks). So the round trip
is how long the window would take to react to a click or a key, plus the X server's part, which is
small. There is no window manager on the benchmark's X server; this plays that part of one.
"""

import ctypes
import ctypes.util
import os
import select
import threading
import time

_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY_MASK = 1 << 17
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class WindowPinger:
    """Pings one window over and over on a thread of its own, one ping in flight at a time, with a
    pause between answer and next ping; keeps every round trip."""

    def __init__(self, display, window, pause=0.02, give_up=10.0):
        self._x11 = _xlib()
        self._dpy = self._x11.XOpenDisplay(display.encode())
        if not self._dpy:
            raise RuntimeError(f"cannot open display {display}")
        self._window = window
        self._pause = pause
        self._give_up = give_up
        self._root = self._x11.XDefaultRootWindow(self._dpy)
        self._protocols = self._x11.XInternAtom(self._dpy, b"WM_PROTOCOLS", 0)
        self._ping = self._x11.XInternAtom(self._dpy, b"_NET_WM_PING", 0)
        # The answer goes to the root window for whoever listens there; listening does not take
        # over the window manager's redirection, so nothing else on the display changes.
        self._x11.XSelectInput(self._dpy, self._root,
                               _STRUCTURE_NOTIFY_MASK | _SUBSTRUCTURE_NOTIFY_MASK)
        self.round_trips = []  # (time sent, seconds to the answer)
        self.unanswered = 0
        self._stop = threading.Event()
        self._thread = None

    def round_trip(self, tag):
        """Sends one ping; the seconds until its answer, or None after give_up seconds."""
        event = _Event()
        message = event.xclient
        message.type = _CLIENT_MESSAGE
        message.window = self._window
        message.message_type = self._protocols
        message.format = 32
        message.data[0] = self._ping
        message.data[1] = tag  # the timestamp field: the answer carries it back unchanged
        message.data[2] = self._window
        sent = time.monotonic()
        self._x11.XSendEvent(self._dpy, self._window, 0, 0, ctypes.byref(event))
        self._x11.XFlush(self._dpy)
        fd = self._x11.XConnectionNumber(self._dpy)
        answer = _Event()
        while True:
            while self._x11.XPending(self._dpy) > 0:
                self._x11.XNextEvent(self._dpy, ctypes.byref(answer))
                got = answer.xclient
                if (answer.type == _CLIENT_MESSAGE and got.window == self._root
                        and got.data[0] == self._ping and got.data[1] == tag):
                    return time.monotonic() - sent
            left = sent + self._give_up - time.monotonic()
            if left <= 0:
                return None
            select.select([fd], [], [], left)

    def start(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        tag = 1
        while not self._stop.is_set():
            sent = time.monotonic()
            seconds = self.round_trip(tag)
            if seconds is None:
                self.unanswered += 1
            else:
                self.round_trips.append((sent, seconds))
            tag += 1
            self._stop.wait(self._pause)

    def stop(self):
        self._stop.set()
        if self._thread is not None:
            self._thread.join(self._give_up + 1)

    def close(self):
        self.stop()
        if self._dpy:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None

    def _within(self, since, until):
        return sorted(s for t, s in self.round_trips if since <= t <= until)

    def longest(self, since=0.0, until=float("inf")):
        within = self._within(since, until)
        return (within[-1] if within else None), len(within)

    def slowest(self, since=0.0, until=float("inf")):
        """(sent, answered) times of the slowest round trip, or None."""
        within = [(s, t) for t, s in self.round_trips if since <= t <= until]
        if not within:
            return None
        seconds, sent = max(within)
        return sent, sent + seconds

    def percentile(self, fraction, since=0.0, until=float("inf")):
        within = self._within(since, until)
        return within[min(len(within) - 1, int(len(within) * fraction))] if within else None

    def slower_than(self, seconds, since=0.0, until=float("inf")):
        return sum(1 for s in self._within(since, until) if s > seconds)


if __name__ == "__main__":
    import sys
    pinger = WindowPinger(os.environ["DISPLAY"], int(sys.argv[1], 0))
    for i in range(5):
        print(pinger.round_trip(i + 1))
    pinger.close()
