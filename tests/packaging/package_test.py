"""The Debian package: built with CPack from the build tree and checked with Debian's own tools
(lintian, appstreamcli, desktop-file-validate); its declared dependencies, its files and version;
and the installed program run from a throwaway root (dpkg -x) with the installed virtual device,
finding the installed serial library through its run path and never the current folder's."""

import glob
import gzip
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from xml.etree import ElementTree

from run_path import mapped_files, put_marking_library, run_path_entries
from e2e_support import (COMMAND1, FRAME, TEXT1, HarnessError, Screen, VirtualDevice, Xvfb,
                         program_environment, start, stop_process)

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

BUILD_DIR = os.environ.get("KORVEL_BUILD_DIR", "")
CPACK = os.environ.get("KORVEL_CPACK", "cpack")
BUILD_LIBRARY = os.environ.get("KORVEL_BUILD_LIBRARY", "")
VERSION = os.environ.get("KORVEL_VERSION", "")
SLOW = 90  # seconds for the program to start or answer (sanitizer builds)

# Names the package must depend on: the Qt libraries come from dpkg-shlibdeps, the platform plugin,
# Qt's translations and the fonts are named by hand, since nothing links them.
REQUIRED_DEPENDS = ["libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins",
                    "qt6-translations-l10n", "fonts-liberation", "fonts-dejavu-core"]

INSTALLED_FILES = [
    "usr/bin/korvel",
    "usr/bin/korvel-device",
    "usr/lib/korvel/korvel",
    "usr/lib/korvel/librs232.so",
    "usr/share/applications/korvel.desktop",
    "usr/lib/udev/rules.d/60-korvel.rules",
    "usr/share/icons/hicolor/scalable/apps/korvel.svg",
    "usr/share/icons/hicolor/16x16/apps/korvel.png",
    "usr/share/icons/hicolor/32x32/apps/korvel.png",
    "usr/share/icons/hicolor/48x48/apps/korvel.png",
    "usr/share/man/man1/korvel.1.gz",
    "usr/share/man/man1/korvel-device.1.gz",
    "usr/share/doc/korvel/copyright",
    "usr/share/doc/korvel/changelog.gz",
]

# Each ELF file's run path: the program's own folder for the program, which finds its library
# there, and none for the others.
RUN_PATHS = {
    "usr/lib/korvel/korvel": ["$ORIGIN"],
    "usr/lib/korvel/librs232.so": [],
    "usr/bin/korvel-device": [],
}


def run(args, timeout=300, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n"
                             f"{result.stdout[-3000:]}{result.stderr[-3000:]}")
    return result.stdout


def build_package(out_dir):
    """Runs CPack on the build tree. CPack's install step writes install_manifest.txt into the
    build tree; the one there before (from a user's `cmake --install`) is put back."""
    manifest = os.path.join(BUILD_DIR, "install_manifest.txt")
    saved = None
    if os.path.exists(manifest):
        with open(manifest, "rb") as f:
            saved = f.read()
    try:
        run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
             "-B", out_dir])
    finally:
        if saved is None:
            if os.path.exists(manifest):
                os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(saved)
    packages = glob.glob(os.path.join(out_dir, "korvel_*.deb"))
    if len(packages) != 1:
        raise AssertionError(f"expected one korvel_*.deb, found {packages}")
    return packages[0]


def depends_names(field):
    """The package names of a Depends field, alternatives included."""
    return {re.split(r"[\s(]", alternative.strip())[0]
            for item in field.split(",") for alternative in item.split("|") if alternative.strip()}


def licence_of_copyright_file(text):
    """The text of the copyright file's stand-alone License paragraph, as plain lines."""
    paragraph = text.split("\n\nLicense: ")[-1]
    body = paragraph.split("\n", 1)[1]
    return "\n".join("" if line == " ." else line[1:] for line in body.rstrip("\n").split("\n"))


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD_DIR or not os.path.exists(os.path.join(BUILD_DIR, "CPackConfig.cmake")):
            raise HarnessError("KORVEL_BUILD_DIR names no configured build tree; run through ctest")
        cls.packageFolder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(cls.packageFolder.cleanup)
        cls.root = os.path.realpath(os.path.join(cls.packageFolder.name, "root"))
        cls.deb = build_package(os.path.join(cls.packageFolder.name, "out"))
        run(["dpkg", "-x", cls.deb, cls.root])

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def test_debian_tools_find_no_fault(self):
        # lintian's warnings count as faults too; its overrides would be shipped in the package.
        run(["lintian", "--fail-on", "error,warning", self.deb])
        metainfo = glob.glob(os.path.join(self.root, "usr/share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1, "one AppStream metainfo file")
        run(["appstreamcli", "validate", "--no-net", metainfo[0]])
        run(["desktop-file-validate",
             os.path.join(self.root, "usr/share/applications/korvel.desktop")])

    def test_udev_rule_gives_the_desk_access_and_nothing_more(self):
        rule = os.path.join(self.root, "usr/lib/udev/rules.d/60-korvel.rules")
        with open(rule, encoding="ascii") as f:
            lines = [line for line in f.read().splitlines() if line and not line.startswith("#")]
        # What the rule may do: tag a device for the desk's user, and jump. No mode, owner,
        # group or program: the device stays the system's otherwise.
        assignments = {key for line in lines
                       for key in re.findall(r"([A-Z_]+)(?:\{[^}]*\})?\+?=(?!=)", line)}
        self.assertEqual(assignments, {"TAG", "GOTO", "LABEL"}, lines)
        self.assertEqual({tag for line in lines for tag in re.findall(r'TAG\+="([^"]*)"', line)},
                         {"uaccess"})
        vendors = {v for line in lines for v in re.findall(r'ATTRS\{idVendor\}=="([^"]*)"', line)}
        self.assertEqual(vendors, {"0403", "1a86", "10c4", "067b"})
        self.assertTrue(any('DRIVERS=="cdc_acm"' in line for line in lines))

    def test_udev_accepts_the_rule(self):
        # udev's own check, where the installed systemd has it (version 253 and later).
        rule = os.path.join(self.root, "usr/lib/udev/rules.d/60-korvel.rules")
        udevadm = shutil.which("udevadm")
        if udevadm is None or "verify" not in subprocess.run(
                [udevadm, "--help"], capture_output=True, text=True).stdout:
            self.skipTest("no udevadm with the verify command here (Debian 12 has systemd 252)")
        run([udevadm, "verify", rule])

    def test_package_declares_dependencies_and_holds_its_files(self):
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"])
        names = depends_names(depends)
        missing = [name for name in REQUIRED_DEPENDS if name not in names]
        self.assertEqual(missing, [], f"Depends: {depends}")

        for path in INSTALLED_FILES:
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        self.assertEqual(os.readlink(os.path.join(self.root, "usr/bin/korvel")),
                         "../lib/korvel/korvel")
        for path, entries in RUN_PATHS.items():
            with self.subTest(path=path):
                self.assertEqual(run_path_entries(os.path.join(self.root, path)), entries)

    def test_version_and_licence_come_from_their_one_place(self):
        self.assertTrue(VERSION, "KORVEL_VERSION is not set; run through ctest")
        self.assertEqual(run(["dpkg-deb", "-f", self.deb, "Version"]).strip(), VERSION)
        with gzip.open(os.path.join(self.root, "usr/share/doc/korvel/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith(f"korvel ({VERSION}) "))
        metainfo = glob.glob(os.path.join(self.root, "usr/share/metainfo/*.metainfo.xml"))[0]
        releases = ElementTree.parse(metainfo).getroot().findall("releases/release")
        self.assertEqual([release.get("version") for release in releases[:1]], [VERSION])

        with open(os.path.join(self.root, "usr/share/doc/korvel/copyright")) as f:
            copyright_text = f.read()
        with open(os.path.join(SOURCE_DIR, "LICENSE")) as f:
            licence = f.read()
        holder, terms = re.search(r"\nCopyright \(c\) ([^\n]*)\n+(.*)", licence, re.S).groups()
        self.assertIn(f"\nCopyright: {holder}\n", copyright_text)
        self.assertEqual(licence_of_copyright_file(copyright_text), terms.rstrip("\n"))

    def test_installed_program_runs_with_its_own_library(self):
        self.run_installed_program(os.path.join(self.root, "usr/lib/korvel/librs232.so"))

    def run_installed_program(self, library):
        xvfb = Xvfb()
        self.addCleanup(xvfb.close)
        screen = Screen(xvfb.display)
        link = os.path.join(self.folder.name, "com1")
        device = VirtualDevice(os.path.join(self.root, "usr/bin/korvel-device"), "--link", link)
        self.addCleanup(device.close)

        # The program starts from a folder holding a librs232.so of its own, which it must not load.
        marker = put_marking_library(self.folder.name)
        log_path = os.path.join(self.folder.name, "korvel.log")
        env = program_environment(xvfb.display, link, self.folder.name)
        self.assertNotIn("LD_LIBRARY_PATH", env)
        with open(log_path, "wb") as log:
            program = start([os.path.join(self.root, "usr/bin/korvel")], cwd=self.folder.name,
                            env=env, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(stop_process, program)

        def messages():
            with open(log_path, "rb") as f:
                return f.read().decode(errors="replace")[-4000:]

        try:
            window = screen.visible_window_of(program.pid, SLOW)
        except HarnessError:
            stop_process(program)
            raise HarnessError("no window: " + messages()) from None
        time.sleep(0.3)  # let the first paint and the focus settle before any input

        def click(control):
            screen.click(window, FRAME[0] + control[0], FRAME[1] + control[1])

        click(COMMAND1)
        try:
            device.output.wait_for("terminal opened the port", SLOW)
        except HarnessError as error:
            raise AssertionError(f"{error}; the program said: {messages()}") from None
        mapped = mapped_files(program.pid)
        self.assertIn(library, mapped, "the installed librs232.so is loaded")
        self.assertFalse(os.path.exists(marker), "the current folder's librs232.so was loaded")
        if BUILD_LIBRARY:
            self.assertNotIn(os.path.realpath(BUILD_LIBRARY), mapped)
        click(TEXT1)
        screen.keys(window, "6", "5", "Return")
        device.output.wait_for(r"^received 65 'A'$", SLOW)

        screen.ask_to_close(window)
        try:
            code = program.wait(timeout=SLOW)
        except subprocess.TimeoutExpired:
            raise AssertionError("the installed program did not end") from None
        self.assertEqual(code, 0, messages())
        device.output.wait_for("terminal closed the port", SLOW)
        code, lines = device.stop(signal.SIGINT)
        self.assertEqual(code, 0, lines)


if __name__ == "__main__":
    unittest.main(verbosity=2)
