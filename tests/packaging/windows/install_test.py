"""The Windows packages under Wine, in a throwaway prefix with COM1 on a pseudo-terminal:
korvel-<version>-setup.exe installed silently over an older version, the program started from its
Start-menu shortcut and saving DATA.TXT in Documents\\KORVEL, installed again over itself, refused
while the program runs, and uninstalled; the installer's language; and the portable zip unpacked
and run.

Run through scripts/test, or by hand after scripts/build-windows and
`cmake --build build-win --target korvel_probe`:
    KORVEL_WIN_BUILD=build-win python3 tests/packaging/windows/install_test.py
"""

import os
import re
import subprocess
import sys
import tempfile
import tty
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path[:0] = [os.path.join(ROOT, "tests", "support"), os.path.join(ROOT, "tests", "e2e"),
                os.path.join(ROOT, "tests", "e2e", "win32")]
from e2e_support import (HarnessError, Screen, Xvfb, read_available, read_exactly,  # noqa: E402
                         stop_process, wait_until)
from shell_link import read_shell_link  # noqa: E402
from window_support import Probe, map_port  # noqa: E402
from wine_support import WinePrefix  # noqa: E402

BUILD = os.path.abspath(os.environ.get("KORVEL_WIN_BUILD", os.path.join(ROOT, "build-win")))
SLOW = 90  # seconds for anything that needs Wine to start or answer
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
ENTRY = f"HKCU\\{UNINSTALL_KEY}\\KORVEL"  # the installer's entry under the installed apps
PROGRAM_FILES = ["KORVEL.exe", "RS232.dll", "LICENSE.txt"]
HEADER = rb"Z\xe1pis : ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\r\n"


def project_version():
    """The version the build tree was configured with: the project's one version."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
        match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.MULTILINE)
    if not match:
        raise HarnessError(f"{BUILD}/CMakeCache.txt names no project version")
    return match.group(1)


VERSION = project_version()
SETUP = os.path.join(BUILD, f"korvel-{VERSION}-setup.exe")
ZIP = os.path.join(BUILD, f"korvel-{VERSION}-windows-x64.zip")
NSI = os.path.join(BUILD, "packaging", "windows", "korvel.nsi")
PROBE = os.path.join(BUILD, "tests", "e2e", "win32", "korvel_probe.exe")


def windows_text(path):
    """A text file as the packages ship it: UTF-8 with its byte-order mark and CR LF, as str."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf"):
        raise AssertionError(f"{path} does not start with UTF-8's byte-order mark")
    if re.search(rb"(?<!\r)\n", data):
        raise AssertionError(f"{path} has a line that does not end in CR LF")
    return data[3:].decode("utf-8").replace("\r\n", "\n")


def licence_text():
    with open(os.path.join(ROOT, "LICENSE"), encoding="utf-8") as f:
        return f.read()


xvfb = screen = wine = probe = None
device = None  # the master side of the pseudo-terminal that Wine presents as COM1
home = None


def setUpModule():
    global xvfb, screen, wine, probe, device, home
    for path in (SETUP, ZIP, NSI, PROBE):
        if not os.path.isfile(path):
            raise HarnessError(f"{path} is missing: run scripts/build-windows and build "
                               "korvel_probe (scripts/test does both)")
    try:
        xvfb = Xvfb()
        screen = Screen(xvfb.display)
        wine = WinePrefix(template=os.environ.get("KORVEL_WINE_TEMPLATE",
                                                  os.path.join(BUILD, "wine-template")))
        # Debian's Wine links the prefix's Documents, Desktop and the like to the Unix user's
        # home, and writes menu entries there for every Start-menu shortcut. Folders of the
        # prefix's own, and a home of the test's own, keep all that in here.
        home = tempfile.TemporaryDirectory(prefix="korvel-home-")
        os.environ["HOME"] = home.name
        for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR"):
            os.environ.pop(name, None)
        own_user_folders(wine.path)

        device, slave = os.openpty()
        tty.setraw(device)
        slave_path = os.ttyname(slave)
        os.close(slave)
        map_port(wine, 1, slave_path)  # checks that Wine's COM1 now leads there
        probe = Probe(wine, PROBE, xvfb.display)
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    for close in (probe and probe.close, wine and wine.close, xvfb and xvfb.close,
                  home and home.cleanup):
        if close:
            close()
    if device is not None:
        os.close(device)


def own_user_folders(prefix):
    users = os.path.join(prefix, "drive_c", "users")
    for user in os.listdir(users):
        for name in os.listdir(os.path.join(users, user)):
            path = os.path.join(users, user, name)
            if os.path.islink(path):
                os.remove(path)
                os.mkdir(path)


def run(*args, timeout=SLOW):
    """Runs a Windows program to its end; its output as text. Fails unless it exits with 0."""
    result = wine.run(list(args), timeout=timeout, display=xvfb.display)
    if result.returncode != 0:
        raise HarnessError(f"{args} exited with {result.returncode}: "
                           f"{result.stderr.decode(errors='replace')[-1000:]}")
    return result.stdout.decode("utf-8", errors="replace")


def registry_values(key):
    """The values of a registry key as {name: text} (a DWORD as its number), or None without the
    key."""
    result = wine.run(["reg", "query", key], timeout=SLOW)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode("utf-8", errors="replace").splitlines():
        match = re.match(r"^    (\S+)    (REG_\w+)    ?(.*)$", line)
        if match:
            name, kind, text = match.groups()
            values[name] = int(text, 16) if kind == "REG_DWORD" else text
    return values


def entries_named(root, name="KORVEL"):
    """The subkeys of root's uninstall key whose DisplayName is `name`."""
    result = wine.run(["reg", "query", f"{root}\\{UNINSTALL_KEY}", "/s"], timeout=SLOW)
    found, key = [], None
    for line in result.stdout.decode("utf-8", errors="replace").splitlines():
        if line.startswith("HKEY_"):
            key = line
        elif re.match(rf"^    DisplayName    REG_SZ    {re.escape(name)}$", line):
            found.append(key)
    return found


def variable(name):
    """A Windows environment variable, as a program in the prefix sees it."""
    return run("cmd", "/c", f"echo %{name}%").strip()


def unix_path(windows_path):
    return run("winepath", "-u", windows_path).strip()


class Paths:
    """Where the installer puts things for the prefix's one user."""

    def __init__(self):
        self.install = variable("LOCALAPPDATA") + "\\Programs\\KORVEL"
        self.documents = variable("USERPROFILE") + "\\Documents\\KORVEL"
        self.shortcut = (variable("APPDATA")
                         + "\\Microsoft\\Windows\\Start Menu\\Programs\\KORVEL.lnk")
        self.unix_install = unix_path(self.install)
        self.unix_documents = unix_path(self.documents)
        self.unix_shortcut = unix_path(self.shortcut)


class KorvelWindow:
    """Drives the program's window through the probe and xdotool, as the window tests do."""

    def wait_shown(self):
        if not probe.ask(f"wait {SLOW}", SLOW + 10)["ok"]:
            raise HarnessError("KORVEL's window did not appear")

    def wait_text(self, name, condition, what):
        return wait_until(lambda: condition(probe.ask(f"text {name}")["text"]), SLOW, what,
                          interval=0.2)

    def open_com1(self):
        read_available(device, 0.1)  # whatever an earlier program left
        probe.ask("click Command1")
        self.wait_text("Label1", lambda text: text == "COM OPEN", "COM OPEN")

    def type_65_enter(self):
        """Types 65 and Enter into the send pane as a user does; returns what the device got."""
        centre = {c["name"]: c["centre"] for c in probe.ask("layout")["controls"]}["Text1"]
        code, out = screen.xdotool("mousemove", *centre, "click", "1")
        if code != 0:
            raise HarnessError(f"xdotool could not click the send pane: {out}")
        screen.xdotool("key", "--delay", "50", "6", "5", "Return")
        return read_exactly(device, 1, SLOW, "the typed byte")

    def running(self):
        try:
            probe.ask("windows")
        except HarnessError as error:
            if "no window" in str(error):
                return False
            raise
        return True

    def quit(self):
        probe.ask("click Command3")
        wait_until(lambda: not self.running(), SLOW, "the program to end")

    def quit_if_running(self):
        if self.running():
            self.quit()


class InstallTest(unittest.TestCase, KorvelWindow):
    """One installation, step by step: each test starts where the one before it ended."""

    @classmethod
    def setUpClass(cls):
        cls.paths = Paths()

    def tearDown(self):
        self.quit_if_running()

    def install(self, setup):
        run(setup, "/S", timeout=300)

    def test_1_silent_install_over_an_older_version(self):
        older = tempfile.TemporaryDirectory()
        self.addCleanup(older.cleanup)
        older_setup = os.path.join(older.name, "korvel-0.0.1-setup.exe")
        result = subprocess.run(["makensis", "-V2", "-INPUTCHARSET", "UTF8",
                                 "-DKORVEL_VERSION=0.0.1", f"-DKORVEL_SETUP_FILE={older_setup}",
                                 NSI],
                                capture_output=True, text=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.install(older_setup)
        self.assertEqual(registry_values(ENTRY)["DisplayVersion"], "0.0.1")
        for name in ("KORVEL.exe", "RS232.dll"):  # what the older version left
            with open(os.path.join(self.paths.unix_install, name), "wb") as f:
                f.write(b"older")

        self.install(SETUP)
        with zipfile.ZipFile(ZIP) as shipped:
            for name in PROGRAM_FILES:
                with self.subTest(file=name), \
                        open(os.path.join(self.paths.unix_install, name), "rb") as f:
                    self.assertEqual(f.read(), shipped.read(f"KORVEL/{name}"))
        self.assertEqual(windows_text(os.path.join(self.paths.unix_install, "LICENSE.txt")),
                         licence_text())
        self.assertTrue(os.path.isfile(os.path.join(self.paths.unix_install, "uninstall.exe")))
        for name in ("KORVEL.exe", "RS232.dll"):
            with self.subTest(version=name):
                self.assertEqual(probe.ask(f"version {self.paths.install}\\{name}"),
                                 {"file": VERSION + ".0", "product": VERSION})

        with open(self.paths.unix_shortcut, "rb") as f:
            link = read_shell_link(f.read())
        program = self.paths.install + "\\KORVEL.exe"
        self.assertEqual(link.target, program)
        self.assertEqual(link.working_dir, self.paths.documents)
        self.assertEqual((link.icon_location, link.icon_index), (program, 0))
        self.assertTrue(os.path.isdir(self.paths.unix_documents), "the working folder is made")

        entry = registry_values(ENTRY)
        size = sum(os.path.getsize(os.path.join(self.paths.unix_install, name))
                   for name in PROGRAM_FILES + ["uninstall.exe"])
        self.assertLessEqual(abs(entry.pop("EstimatedSize") - size / 1024), 1, "size in KiB")
        self.assertEqual(entry, {
            "DisplayName": "KORVEL",
            "DisplayVersion": VERSION,
            "Publisher": "KORVEL developers",
            "DisplayIcon": f'"{program}",0',
            "InstallLocation": self.paths.install,
            "UninstallString": f'"{self.paths.install}\\uninstall.exe"',
            "QuietUninstallString": f'"{self.paths.install}\\uninstall.exe" /S',
            "NoModify": 1,
            "NoRepair": 1,
        })
        self.assertEqual(entries_named("HKCU"), [f"HKEY_CURRENT_USER\\{UNINSTALL_KEY}\\KORVEL"])
        self.assertEqual(entries_named("HKLM"), [], "installed for the user alone")

    def start_from_shortcut(self):
        """Starts the program as the Start menu does: through the shortcut."""
        run("start", self.paths.shortcut)
        self.wait_shown()

    def test_2_started_from_its_shortcut_it_saves_data_in_documents(self):
        self.start_from_shortcut()
        self.open_com1()
        os.write(device, b"T=21.5 C\r\n")
        self.wait_text("Text4", lambda text: "T=21.5 C" in text, "the received line")
        probe.ask("click Command6")
        data_file = os.path.join(self.paths.unix_documents, "DATA.TXT")
        wait_until(lambda: os.path.exists(data_file), SLOW, "DATA.TXT in Documents\\KORVEL")
        self.quit()
        with open(data_file, "rb") as f:
            self.assertRegex(f.read(), re.compile(HEADER + rb"T=21\.5 C\r\n\r\n\Z"))
        self.assertFalse(os.path.exists(os.path.join(self.paths.unix_install, "DATA.TXT")))

    def test_3_installed_again_over_itself_one_entry_and_it_runs(self):
        self.install(SETUP)
        self.assertEqual(entries_named("HKCU"), [f"HKEY_CURRENT_USER\\{UNINSTALL_KEY}\\KORVEL"])
        self.assertEqual(registry_values(ENTRY)["DisplayVersion"],
                         VERSION)
        self.start_from_shortcut()
        self.open_com1()
        self.assertEqual(self.type_65_enter(), b"A")
        self.quit()

    def test_3b_while_it_runs_setup_and_uninstall_change_nothing(self):
        files = [os.path.join(self.paths.unix_install, name)
                 for name in PROGRAM_FILES + ["uninstall.exe"]]
        for path in files:  # a file written again would show a new time
            os.utime(path, (1_000_000_000, 1_000_000_000))
        entry = registry_values(ENTRY)
        # Run in place (_?=), the uninstaller's own status comes back; otherwise it goes on from
        # a copy of itself whose status nobody sees.
        uninstall = [self.paths.install + "\\uninstall.exe", "/S", f"_?={self.paths.install}"]

        self.start_from_shortcut()
        for command in ([SETUP, "/S"], uninstall):
            with self.subTest(command=command[0]):
                result = wine.run(command, timeout=300, display=xvfb.display)
                self.assertEqual(result.returncode, 2, "a silent run ends with a failure")
                for path in files:
                    self.assertEqual(os.stat(path).st_mtime, 1_000_000_000, path)
                self.assertEqual(registry_values(ENTRY), entry)
                self.assertTrue(os.path.exists(self.paths.unix_shortcut))
        self.quit()

    def test_4_silent_uninstall_removes_the_program_and_keeps_the_data(self):
        data_file = os.path.join(self.paths.unix_documents, "DATA.TXT")
        with open(data_file, "rb") as f:
            saved = f.read()
        # Started from Explorer, the program saves beside itself: that DATA.TXT stays too.
        beside = os.path.join(self.paths.unix_install, "DATA.TXT")
        with open(beside, "wb") as f:
            f.write(b"saved beside the program\r\n")

        command = registry_values(ENTRY)["QuietUninstallString"]
        uninstaller, switch = re.fullmatch(r'"([^"]+)" (/S)', command).groups()
        run(uninstaller, switch)
        # The uninstaller goes on from a copy of itself in the temporary folder, so that it can
        # remove itself; its entry goes last.
        wait_until(lambda: registry_values(ENTRY) is None, SLOW,
                   "the uninstall entry to go")
        self.assertEqual(entries_named("HKCU"), [])
        self.assertFalse(os.path.exists(self.paths.unix_shortcut))
        self.assertTrue(os.path.isdir(self.paths.unix_install), "a DATA.TXT keeps its folder")
        self.assertEqual(os.listdir(self.paths.unix_install), ["DATA.TXT"])
        with open(data_file, "rb") as f:
            self.assertEqual(f.read(), saved)
        self.assertEqual(os.listdir(self.paths.unix_documents), ["DATA.TXT"])


class InstallerLanguageTest(unittest.TestCase):
    def test_czech_on_a_czech_windows_english_elsewhere(self):
        for language, title in (("cs_CZ.UTF-8", "Instalace KORVEL"),
                                ("de_DE.UTF-8", "KORVEL Setup"),
                                ("en_GB.UTF-8", "KORVEL Setup")):
            with self.subTest(language):
                setup = wine.start([SETUP], display=xvfb.display,
                                   env={"LANG": language, "LC_ALL": language},
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    window = screen.visible_window_of(setup.pid, SLOW)
                    self.assertEqual(screen.window_name(window), title)
                finally:
                    stop_process(setup)


class PortableZipTest(unittest.TestCase, KorvelWindow):
    def test_unpacked_it_runs_from_its_folder(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        with zipfile.ZipFile(ZIP) as shipped:
            self.assertEqual(sorted(shipped.namelist()),
                             sorted(f"KORVEL/{name}" for name in PROGRAM_FILES + ["README.txt"]))
            shipped.extractall(folder.name)
        unpacked = os.path.join(folder.name, "KORVEL")
        self.assertEqual(windows_text(os.path.join(unpacked, "LICENSE.txt")), licence_text())
        readme = windows_text(os.path.join(unpacked, "README.txt"))
        self.assertTrue(readme.startswith(f"KORVEL {VERSION} "), readme[:40])
        self.assertIn("ČESKY", readme)
        self.assertIn("ENGLISH", readme)

        # Started from Explorer, the program's current folder is its own.
        program = wine.start([os.path.join(unpacked, "KORVEL.exe")], display=xvfb.display,
                             cwd=unpacked, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, program)
        self.wait_shown()
        self.open_com1()
        self.assertEqual(self.type_65_enter(), b"A")
        self.assertEqual(read_available(device, 0.5), b"", "one byte for one Enter")
        self.quit()
        self.assertEqual(program.wait(timeout=SLOW), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
