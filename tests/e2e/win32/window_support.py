"""What the window tests under Wine add to the shared Wine support (tests/support/wine_support.py):
the built programs copied into a folder as a user would unpack them, the screen's resolution and a
Wine desktop set in the registry, and a driver (korvel_probe.exe) that reads the window through the
Win32 API. Every wait has a deadline."""

import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
from e2e_support import HarnessError, OutputLines, stop_process  # noqa: E402
from wine_support import WineError, WinePrefix  # noqa: E402,F401


def windows_path(path):
    """A Linux path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def set_registry(prefix, key, name, kind, value):
    result = prefix.run(["reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f"])
    if result.returncode != 0:
        raise WineError(f"reg add {key} {name} failed: {result.stderr!r}")


def set_dpi(prefix, dpi):
    """The screen's resolution for the programs started from now on."""
    set_registry(prefix, "HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", dpi)


def use_desktop(prefix, size):
    """Every program in one Wine desktop of `size` ("WIDTHxHEIGHT"), which draws title bars as
    Windows does; it takes effect when the server starts again (map_port restarts it)."""
    set_registry(prefix, "HKCU\\Software\\Wine\\Explorer", "Desktop", "REG_SZ", "Default")
    set_registry(prefix, "HKCU\\Software\\Wine\\Explorer\\Desktops", "Default", "REG_SZ", size)


def map_port(prefix, number, device):
    """COM<number> leads to `device` for the window programs started from now on. The shared
    map_port starts the services with a program of no display, and a window made later on the
    desktop those services own never shows; so the server is stopped again, and the first program
    with a display starts it afresh (its mount manager writes the same link from the key)."""
    prefix.map_port(number, device)
    prefix.stop_server()


class Probe:
    """korvel_probe.exe running in the prefix on `display`: one command a line in, one JSON
    answer out."""

    def __init__(self, prefix, program, display):
        self.program = program
        self.process = prefix.start([program], display=display, cwd=os.path.dirname(program),
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
        self.output = OutputLines(self.process.stdout)

    def ask(self, command, timeout=60):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.output.next_line(timeout))
        if "error" in answer:
            raise HarnessError(f"{command}: {answer['error']}")
        return answer

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        stop_process(self.process, close_streams=False)
        self.output.rest(timeout=1)
        stop_process(self.process)


def install(folder, program, library):
    """KORVEL.exe and an RS232.dll side by side in `folder`, as a user unpacks them."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(program, os.path.join(folder, "KORVEL.exe"))
    shutil.copy(library, os.path.join(folder, "RS232.dll"))
    return os.path.join(folder, "KORVEL.exe")
