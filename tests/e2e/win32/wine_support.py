"""Wine for the window tests: a throwaway prefix with COM1 mapped to a pseudo-terminal through the
registry, the built programs copied into a folder as a user would unpack them, and a driver
(korvel_probe.exe) that reads the window through the Win32 API. Every wait has a deadline."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from e2e_support import HarnessError, OutputLines, start, stop_process  # noqa: E402


def wine_program():
    """wine64 from the environment, PATH, or Debian's place for it."""
    for candidate in (os.environ.get("KORVEL_WINE"), shutil.which("wine64"), "/usr/lib/wine/wine64"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise HarnessError("wine64 is not installed")


def windows_path(path):
    """A Linux path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WinePrefix:
    """A prefix of its own in a temporary folder, on the given X display. COM1 is the device at
    com1_path: Wine's mount manager makes dosdevices/com1 from HKLM\\Software\\Wine\\Ports each
    time its server starts, so a link made by hand would be replaced. `dpi` sets the screen's
    resolution as the programs see it; `desktop` ("WIDTHxHEIGHT") puts every program in one Wine
    desktop that draws title bars as Windows does."""

    def __init__(self, display, com1_path, dpi=96, desktop=None):
        self.wine = wine_program()
        self.server = os.path.join(os.path.dirname(os.path.realpath(self.wine)), "wineserver")
        if not os.access(self.server, os.X_OK):
            self.server = shutil.which("wineserver") or self.server
        self.path = tempfile.mkdtemp(prefix="korvel-wine-")
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY",)}
        # No Mono or Gecko: their installers would ask on the screen.
        self.env.update(WINEPREFIX=self.path, WINEDEBUG="-all", DISPLAY=display,
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            self._run([self.wine, "wineboot", "-i"], 180)
            ports = ("[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n"
                     f"\"COM1\"=\"{com1_path}\"\n\n")
            if desktop:
                ports += ("[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"
                          "\"Desktop\"=\"Default\"\n\n"
                          "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"
                          f"\"Default\"=\"{desktop}\"\n\n")
            self._import(ports)
            self.set_dpi(dpi)
            # The next server reads the new ports.
            self._run([self.server, "-k"], 30, check=False)
            self._run([self.server, "-w"], 30, check=False)
        except BaseException:
            self.close()
            raise

    def _import(self, text):
        """Adds registry keys and values, written as a .reg file's body."""
        registry = os.path.join(self.path, "korvel.reg")
        with open(registry, "w", encoding="utf-8") as f:
            f.write("REGEDIT4\n\n" + text)
        self._run([self.wine, "regedit", "/S", windows_path(registry)], 60)

    def set_dpi(self, dpi):
        """The screen's resolution for programs started from now on."""
        self._import("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
                     f"\"LogPixels\"=dword:{dpi:08x}\n\n")

    def _run(self, args, timeout, check=True):
        result = subprocess.run(args, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=timeout)
        if check and result.returncode != 0:
            raise HarnessError(f"{args[1:]} failed: {result.stderr.decode(errors='replace')[-2000:]}")

    def start(self, program, cwd, extra_env=None, **kwargs):
        env = dict(self.env, **(extra_env or {}))
        return start([self.wine, program], cwd=cwd, env=env, **kwargs)

    def com1_link(self):
        return os.readlink(os.path.join(self.path, "dosdevices", "com1"))

    def close(self):
        if os.path.isdir(self.path):
            subprocess.run([self.server, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30, check=False)
            subprocess.run([self.server, "-w"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30, check=False)
            shutil.rmtree(self.path, ignore_errors=True)


class Probe:
    """korvel_probe.exe running in the prefix: one command a line in, one JSON answer out."""

    def __init__(self, prefix, program):
        self.program = program
        self.process = prefix.start(program, cwd=os.path.dirname(program), stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                    encoding="utf-8")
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
        self.output.rest()
        stop_process(self.process)


def install(folder, program, library):
    """KORVEL.exe and an RS232.dll side by side in `folder`, as a user unpacks them."""
    os.makedirs(folder, exist_ok=True)
    shutil.copy(program, os.path.join(folder, "KORVEL.exe"))
    shutil.copy(library, os.path.join(folder, "RS232.dll"))
    return os.path.join(folder, "KORVEL.exe")
