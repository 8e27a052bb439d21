"""Helpers for the end-to-end tests: programs started with deadlines, a private Xvfb, the virtual
device, and input to the window through xdotool. Every wait here has a deadline, so a test fails
with a message instead of hanging."""

import ctypes
import ctypes.util
import os
import queue
import re
import select
import shutil
import signal
import subprocess
import threading
import time


# Click targets: centres of controls in the window's client area, from the fixed layout
# (Frame1 at 8,0 of the client area; controls at their place in the frame).
FRAME = (8, 0)
COMMAND1 = (16 + 73 // 2, 192 + 25 // 2)     # "Otevřít COM"
COMMAND6 = (16 + 97 // 2, 280 + 49 // 2)     # "ULOŽIT ČTENÍ Z PICAXE"
COMMAND3 = (408 + 73 // 2, 368 + 41 // 2)    # "Ukončit program"
TEXT1 = (128 + 81 // 2, 48 + 305 // 2)       # the send pane


# The header of each record in DATA.TXT: "Zápis : HH:MM:SS" in Windows-1250, CR LF.
CAPTURE_HEADER = re.compile(rb"Z\xe1pis : ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\r\n")


def displayed(received):
    """What the receive pane holds for the received bytes: CR becomes CR LF, LF is dropped."""
    return received.replace(b"\n", b"").replace(b"\r", b"\r\n")


def capture_records(data):
    """Splits DATA.TXT into the texts of its records, checking each header and line end."""
    starts = [m.start() for m in CAPTURE_HEADER.finditer(data)]
    if not starts or starts[0] != 0:
        raise AssertionError(f"DATA.TXT does not start with a record header: {data[:40]!r}")
    texts = []
    for begin, end in zip(starts, starts[1:] + [len(data)]):
        record = data[begin:end]
        if not record.endswith(b"\r\n"):
            raise AssertionError(f"a record does not end its line: {record[-20:]!r}")
        texts.append(record[CAPTURE_HEADER.match(record).end():-2])
    return texts


def program_environment(display, port_path, runtime_dir):
    """The environment for the program on the private X server, with COM1 naming port_path.
    LD_LIBRARY_PATH is dropped, so the program finds its serial library as it would for a user."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "LD_LIBRARY_PATH", "QT_QPA_PLATFORM")}
    env.update(DISPLAY=display, RS232_COM1=port_path, QT_QPA_PLATFORM="xcb",
               XDG_RUNTIME_DIR=runtime_dir)
    return env


class HarnessError(AssertionError):
    """A step of the harness did not happen in time or failed."""


def required_program(env_name, fallback_name=None):
    """The path from the environment variable set by the build, or a program on PATH."""
    path = os.environ.get(env_name) or (fallback_name and shutil.which(fallback_name))
    if not path or not os.access(path, os.X_OK):
        raise HarnessError(f"{env_name}: no program to run ({path!r}); run the test through ctest")
    return path


def _die_with_parent():
    """Run in a child before exec: it is ended if the test itself is killed (a ctest timeout), so
    no X server or program outlives the test."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def start(args, **kwargs):
    """subprocess.Popen for every program the tests start."""
    return subprocess.Popen(args, preexec_fn=_die_with_parent, **kwargs)


def wait_until(condition, timeout, what, interval=0.05):
    """Polls condition() until it returns something true, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def stop_process(process, grace=5.0, close_streams=True):
    """Ends a process we started: SIGTERM, then SIGKILL after the grace time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=grace)
    if close_streams:
        for stream in (process.stdout, process.stderr):
            if stream is not None:
                stream.close()


def read_available(fd, timeout):
    """Reads what arrives on fd within timeout seconds of quiet; b'' when nothing does."""
    data = b""
    while True:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return data
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # EIO: the other side has gone
            return data
        if not chunk:
            return data
        data += chunk


def read_exactly(fd, count, timeout, what):
    """Reads count bytes from fd, each read given timeout seconds."""
    data = b""
    while len(data) < count:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            raise HarnessError(f"{what}: got {len(data)} of {count} bytes, then nothing for {timeout} s")
        data += os.read(fd, count - len(data))
    return data


class OutputLines:
    """Collects a process's standard output line by line on a thread, so tests can wait for a
    line with a deadline."""

    def __init__(self, stream):
        self._lines = queue.Queue()
        self.seen = []
        self._thread = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        self._thread.start()

    def _pump(self, stream):
        for line in stream:
            self._lines.put(line.rstrip("\r\n"))
        self._lines.put(None)

    def next_line(self, timeout):
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise HarnessError(f"no output line within {timeout} s; so far: {self.seen}") from None
        if line is None:
            raise HarnessError(f"output ended; it was: {self.seen}")
        self.seen.append(line)
        return line

    def wait_for(self, pattern, timeout):
        """The first further line that matches the regular expression."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.next_line(max(0.01, deadline - time.monotonic()))
            match = re.search(pattern, line)
            if match:
                return match

    def rest(self, timeout=5.0):
        """Every line until the output ends."""
        self._thread.join(timeout)
        while True:
            try:
                line = self._lines.get_nowait()
            except queue.Empty:
                return self.seen
            if line is None:
                return self.seen
            self.seen.append(line)


class VirtualDevice:
    """korvel-device running in the background; its first output line is the device path."""

    def __init__(self, program, *args):
        self.process = start([program, *args], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.output = OutputLines(self.process.stdout)
        try:
            self.path = self.output.next_line(15)
        except HarnessError:
            stop_process(self.process, close_streams=False)
            errors = self.process.stderr.read()
            self.close()
            raise HarnessError(f"the device did not start: {errors}") from None

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Asks the device to stop; returns its exit code and every output line."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.close()
            raise HarnessError(f"the device did not stop within {timeout} s") from None
        return code, self.output.rest()

    def close(self):
        # The output thread reads to the end before the pipes are closed under it.
        stop_process(self.process, close_streams=False)
        self.output.rest()
        stop_process(self.process)


class Xvfb:
    """A private X server on a free display number, which it picks itself (-displayfd)."""

    def __init__(self, timeout=20):
        program = shutil.which("Xvfb")
        if program is None:
            raise HarnessError("Xvfb is not installed (scripts/test installs it)")
        read_end, write_end = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and a program
        # started during the reset cannot connect; a test that stops one program and starts the
        # next would fail now and then.
        self.process = start(
            [program, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            start_new_session=True)
        os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + timeout
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    raise HarnessError("Xvfb did not start: " + self._errors())
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def _errors(self):
        stop_process(self.process)
        return self.process.stderr.read().decode(errors="replace")[-2000:]

    def close(self):
        stop_process(self.process)


class Screen:
    """Drives windows on an X display through xdotool."""

    def __init__(self, display):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)
        if shutil.which("xdotool") is None:
            raise HarnessError("xdotool is not installed (scripts/test installs it)")

    def xdotool(self, *args, timeout=10):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=timeout)
        return result.returncode, result.stdout.strip()

    def visible_window_of(self, pid, timeout):
        """The id of the first visible window of process pid."""
        def find():
            code, out = self.xdotool("search", "--onlyvisible", "--pid", pid)
            return out.split()[0] if code == 0 and out else None
        return int(wait_until(find, timeout, f"a window of process {pid}", interval=0.2))

    def window_name(self, window):
        return self.xdotool("getwindowname", window)[1]

    def window_position(self, window):
        out = self.xdotool("getwindowgeometry", window)[1]
        match = re.search(r"Position: (-?\d+),(-?\d+)", out)
        if not match:
            raise HarnessError(f"no window geometry: {out!r}")
        return int(match.group(1)), int(match.group(2))

    def click(self, window, x, y):
        """A left click at x, y of the window's client area."""
        code, out = self.xdotool("mousemove", "--window", window, x, y, "click", "1")
        if code != 0:
            raise HarnessError(f"xdotool could not click: {out}")

    def keys(self, window, *keys):
        """Gives the window the keyboard focus and presses the keys (xdotool key names)."""
        self.xdotool("windowfocus", window)
        code, out = self.xdotool("key", "--delay", "50", *keys)
        if code != 0:
            raise HarnessError(f"xdotool could not type: {out}")

    def ask_to_close(self, window):
        """What the close box does: the window manager's WM_DELETE_WINDOW request to the window."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                        ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                        ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

        class Event(ctypes.Union):
            _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

        dpy = x11.XOpenDisplay(self.display.encode())
        if not dpy:
            raise HarnessError(f"cannot open display {self.display}")
        try:
            event = Event()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            event.xclient.format = 32
            event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            if not x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event)):
                raise HarnessError("the close request could not be sent")
            x11.XFlush(dpy)
        finally:
            x11.XCloseDisplay(dpy)
