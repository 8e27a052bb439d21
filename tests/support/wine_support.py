"""Wine for the tests: a throwaway prefix, COM ports mapped to device paths, programs started under
wine64 on a chosen X display, and the server stopped and the prefix removed at the end.

    with WinePrefix() as wine:
        link = wine.device_link("com1")
        set_link(link, "/dev/pts/4")         # point it elsewhere later to replug the device
        wine.map_port(1, link)
        program = wine.start(["KORVEL.exe"], display=":99", cwd=folder, stdout=subprocess.PIPE)
        for line in output_lines(program): ...

How Wine 8 maps COMn to a device, as seen with Debian's wine64 8.0:
- Its mount manager, a driver that the first program of a server starts, writes the links
  `dosdevices/comN` in the prefix each time a server starts. Ports named in the registry key
  `HKLM\\Software\\Wine\\Ports` (value `COM1` = `/dev/pts/4`) come first; serial devices it finds
  itself, such as /dev/ttyS0, take the numbers left over, from COM1 up. So a `dosdevices/com1` link
  made by hand lasts only until the next server start, which points it at /dev/ttyS0 on a machine
  that has one. (Links of numbers it has no device for are left alone.)
- The key is read only then: a value written while a server runs changes nothing until that server
  has ended and a new one starts. map_port therefore writes the key, stops the server, starts a
  new one and runs a small program in it, which starts the services; then it checks the link.
- The path need not exist when the server starts, and the link is followed when a program opens
  COMn. A device that comes and goes (a pseudo-terminal closed and made again) is therefore best
  mapped to a link of the test's own, which the test points at the current device: the server never
  rewrites that one. `device_link` makes such a link inside the prefix.

What it costs (2-core machine): booting a prefix takes about 20 s and writes about 700 MB, since
Debian's Wine copies its DLLs into it; the first start of a machine, with nothing in the page cache,
takes longer. A program's start takes about 2 s when it has to start the server and the services,
and about 0.3 s when they run. So:
- with a template (the `template` argument or KORVEL_WINE_TEMPLATE, a folder), the first prefix is
  booted there once and every prefix after it is a copy of it (about 3 s);
- the prefix keeps its server running until close(), so the programs of a test start quickly;
  should the test be killed first (a ctest time limit), a small process of its own notices,
  stops the server and removes the prefix.
(wine_run.py, the cross build's ctest emulator, keeps one prefix in the build tree instead:
shared_prefix.)

A program's pipes stay open in the server after the program ends, so reading one to its end
waits for the server: run() takes the output through files, and output_lines() reads a pipe
until the program has ended.

Wine is found as WINE (the wine64 loader) in the environment, `wine64` on the path, or Debian's
/usr/lib/wine/wine64. Its messages are off (WINEDEBUG=-all), and the Mono and Gecko installers are
never offered (a program that needs them fails instead of waiting for a dialog nobody sees).
"""

import contextlib
import fcntl
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

BOOT_TIMEOUT = 600  # seconds; a first boot on a loaded machine can take minutes
PORTS_KEY = "HKLM\\Software\\Wine\\Ports"


class WineError(RuntimeError):
    """Wine is missing, or one of its steps failed or did not end in time."""


def find_wine():
    """The wine64 loader: WINE from the environment, wine64 on the path, or Debian's place."""
    for candidate in (os.environ.get("WINE"), shutil.which("wine64"), "/usr/lib/wine/wine64"):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise WineError("wine64 is not installed (apt-get install wine64)")


def find_wineserver(wine):
    """The server that belongs to the loader: beside it (Debian), else the one on the path."""
    folder = os.path.dirname(os.path.realpath(wine))
    for candidate in (os.path.join(folder, "wineserver64"), os.path.join(folder, "wineserver"),
                      shutil.which("wineserver")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise WineError(f"no wineserver found beside {wine} or on the path")


class WinePrefix:
    """A Wine prefix of the test's own, booted (or copied from a template) when made."""

    def __init__(self, template=None, parent=None, wine=None):
        self.wine = wine or find_wine()
        self.wineserver = find_wineserver(self.wine)
        self.path = tempfile.mkdtemp(prefix="korvel-wine-", dir=parent)
        self._reaper = _start_reaper(self.path, self.wineserver)
        try:
            template = template or os.environ.get("KORVEL_WINE_TEMPLATE")
            if template:
                _copy_prefix(ready_template(template, self.wine), self.path)
            else:
                _boot(self.path, self.wine, self.wineserver)
            self._start_server()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def environment(self, display=None, extra=None):
        """The environment of a program in this prefix, on `display` (None: no X display)."""
        return wine_environment(self.path, display, extra)

    def start(self, args, display=None, env=None, **popen):
        """Starts args[0] (a Windows program, by Unix path or Windows name) under wine64 in this
        prefix; returns its subprocess.Popen. `env` adds to the environment()."""
        return subprocess.Popen([self.wine, *args], env=self.environment(display, env), **popen)

    def run(self, args, timeout=120, **kwargs):
        """Runs a program to its end; its subprocess.CompletedProcess with its output as bytes
        (check the exit code yourself). The output goes through files, not pipes: the server
        holds a program's pipes open after it ends, so reading one to its end would wait."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = self.start(args, stdin=subprocess.DEVNULL, stdout=out, stderr=err, **kwargs)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise WineError(f"{args[0]} did not end within {timeout} s") from None
            out.seek(0)
            err.seek(0)
            return subprocess.CompletedProcess(args, process.returncode, out.read(), err.read())

    def map_port(self, number, device):
        """Makes COM<number> open `device` (a Unix path) for every program started from now on.
        Ends the programs of this prefix, since the server must start again to read the key."""
        value = ["/v", f"COM{number}"]
        result = self.run(["reg", "add", PORTS_KEY, *value, "/d", device, "/f"])
        if result.returncode != 0:
            raise WineError(f"reg add COM{number}={device} failed: {result.stderr!r}")
        self.stop_server()
        self._start_server()
        # The first program of the new server starts the services, which write the link; a
        # small one does it here, so the test's own program starts on a mapped port.
        result = self.run(["reg", "query", PORTS_KEY, *value])
        if result.returncode != 0 or self.port_link(number) != device:
            raise WineError(f"COM{number} leads to {self.port_link(number)!r}, not {device!r}")

    def device_link(self, name):
        """A path inside the prefix for a link of the test's own, which map_port can name and the
        test can point at whichever device is plugged in (see set_link)."""
        folder = os.path.join(self.path, "korvel-devices")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name)

    def port_link(self, number):
        """Where Wine's link for COM<number> points (None without one): what the server wrote."""
        link = os.path.join(self.path, "dosdevices", f"com{number}")
        return os.readlink(link) if os.path.islink(link) else None

    def stop_server(self):
        """Ends every program of this prefix and its server, and waits until the server is gone
        (it saves the registry as it ends)."""
        stop_server(self.wineserver, self.path)

    def close(self):
        """Stops the server and removes the prefix."""
        if self.path is None:
            return
        try:
            self.stop_server()
        finally:
            shutil.rmtree(self.path, ignore_errors=True)
            self.path = None
            os.close(self._reaper)  # it finds nothing left to do

    def _start_server(self):
        # The services stay between the programs of a test; close() ends the server.
        start_server(self.wineserver, self.path)


def _start_reaper(prefix, wineserver):
    """Starts a process, detached from this one, that waits on a pipe and, once the pipe ends
    with the prefix still there, stops its server and removes it: a test killed at its time
    limit leaves neither running programs nor 700 MB behind. Returns the pipe's end to hold."""
    watch, hold = os.pipe()
    subprocess.Popen([sys.executable, os.path.abspath(__file__), "--reap", prefix, wineserver],
                     stdin=watch, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                     start_new_session=True)
    os.close(watch)
    return hold


def _reap(prefix, wineserver):
    # Out of the test's process tree first, so whatever ends the test does not end this too.
    if os.fork() != 0:
        os._exit(0)
    sys.stdin.buffer.read()  # until every holder of the pipe has ended
    if os.path.isdir(prefix):
        stop_server(wineserver, prefix)
        shutil.rmtree(prefix, ignore_errors=True)


def wine_environment(prefix, display=None, extra=None):
    """The environment of a program in `prefix`, on `display` (None: no X display)."""
    env = _wine_environment(prefix, os.environ)
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    env.update(extra or {})
    return env


def start_server(wineserver, prefix, persist=None):
    """Starts the server of `prefix` unless one runs, to stay up `persist` seconds after the last
    program ends (None: until stopped). Returns once it listens, so programs find it."""
    option = "-p" if persist is None else f"-p{persist}"
    subprocess.run([wineserver, option], env=_wine_environment(prefix, os.environ),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def stop_server(wineserver, prefix):
    """Ends every program of `prefix` and its server, and waits until the server is gone (it
    saves the registry as it ends)."""
    env = _wine_environment(prefix, os.environ)
    for option in ("-k", "-w"):
        subprocess.run([wineserver, option], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)


def shared_prefix(path, template, wine=None):
    """Makes `path` a prefix, a copy of the template, unless it is one already; for a prefix that
    several programs share and that is kept (the unit tests' prefix in the build tree)."""
    wine = wine or find_wine()
    with _locked(path + ".lock"):
        if not os.path.exists(os.path.join(path, "system.reg")):
            fresh = path + ".new"
            shutil.rmtree(fresh, ignore_errors=True)
            os.makedirs(fresh)
            _copy_prefix(ready_template(template, wine), fresh)
            shutil.rmtree(path, ignore_errors=True)
            os.rename(fresh, path)
    return path


def output_lines(process, poll=0.1):
    """The lines (str, each ending in "\\n", CR LF made LF) that a program started with
    stdout=subprocess.PIPE writes, until it has ended and nothing more is waiting. A plain
    `for line in process.stdout` would not end: the server keeps the pipe open after the program
    ends."""
    fd = process.stdout.fileno()
    os.set_blocking(fd, False)
    pending = b""
    while True:
        ended = process.poll() is not None
        readable = select.select([fd], [], [], poll)[0]
        chunk = os.read(fd, 65536) if readable else b""
        if chunk:
            pending = (pending + chunk).replace(b"\r\n", b"\n")
            *lines, pending = pending.split(b"\n")
            yield from (line.decode(errors="replace") + "\n" for line in lines)
        elif ended:
            break
        elif readable:
            time.sleep(poll)  # the pipe's end came before the program's
    if pending:
        yield pending.decode(errors="replace")


def set_link(link, target):
    """Points `link` at `target` in one step, so a program opening it sees the old or the new."""
    fresh = link + ".new"
    if os.path.lexists(fresh):
        os.remove(fresh)
    os.symlink(target, fresh)
    os.replace(fresh, link)


def _wine_environment(prefix, base):
    env = dict(base)
    # No Mono or Gecko to install; and no menu builder, which would write a Linux menu entry into
    # the user's real home for every Start-menu shortcut a test's installer makes.
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    return env


def _boot(prefix, wine, wineserver):
    env = _wine_environment(prefix, os.environ)
    env.pop("DISPLAY", None)
    try:
        subprocess.run([wine, "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=BOOT_TIMEOUT, check=True)
        # wineboot returns before the services have written everything; the server saves the
        # registry when the last of them ends.
        subprocess.run([wineserver, "-w"], env=env, timeout=BOOT_TIMEOUT, check=True)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
        raise WineError(f"booting the Wine prefix {prefix} failed: {error}") from None
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        raise WineError(f"booting the Wine prefix {prefix} wrote no registry")


def ready_template(template, wine=None):
    """Boots the template folder once (under a lock, for tests that start together); a template
    older than the installed Wine is booted again. Returns the booted prefix inside it."""
    wine = wine or find_wine()
    os.makedirs(template, exist_ok=True)
    prefix = os.path.join(template, "prefix")
    stamp = os.path.join(template, "booted")
    with _locked(os.path.join(template, "lock")):
        wine_installed = os.path.getmtime(os.path.realpath(wine))
        if not os.path.exists(stamp) or os.path.getmtime(stamp) < wine_installed:
            shutil.rmtree(prefix, ignore_errors=True)
            if os.path.exists(stamp):
                os.remove(stamp)
            os.makedirs(prefix)
            started = time.monotonic()
            _boot(prefix, wine, find_wineserver(wine))
            with open(stamp, "w") as out:
                out.write(f"booted in {time.monotonic() - started:.1f} s\n")
    return prefix


@contextlib.contextmanager
def _locked(path):
    """Holds an exclusive lock on the file `path` (made if missing) for the block."""
    with open(path, "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def _copy_prefix(source, target):
    # Nothing in a prefix names its own path, so a copy is a prefix of its own.
    subprocess.run(["cp", "-a", "--reflink=auto", source + "/.", target], check=True)


if __name__ == "__main__":
    if sys.argv[1] == "--reap":
        _reap(*sys.argv[2:4])
    else:
        # wine_support.py TEMPLATE: boots the template folder unless it is ready, and says how
        # long that took (scripts/test does this first, so the first boot shows on its own).
        started = time.monotonic()
        ready_template(sys.argv[1])
        print(f"Wine template {sys.argv[1]}: ready after {time.monotonic() - started:.1f} s")
