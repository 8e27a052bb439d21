"""The Debian package: built with CPack from the build tree, its declared dependencies, its files,
and the installed program run from a throwaway root (dpkg -x) with the installed virtual device,
finding the installed serial library through its run path."""

import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_support import (COMMAND1, FRAME, TEXT1, HarnessError, Screen,  # noqa: E402
                         VirtualDevice, Xvfb, program_environment, start, stop_process)

BUILD_DIR = os.environ.get("KORVEL_BUILD_DIR", "")
CPACK = os.environ.get("KORVEL_CPACK", "cpack")
BUILD_LIBRARY = os.environ.get("KORVEL_BUILD_LIBRARY", "")
SLOW = 90  # seconds for the program to start or answer (sanitizer builds)

# Names the package must depend on: the Qt libraries come from dpkg-shlibdeps, the platform plugin
# and the fonts are named by hand, since nothing links them.
REQUIRED_DEPENDS = ["libqt6core6", "libqt6gui6", "libqt6widgets6",
                    "qt6-qpa-plugins", "fonts-liberation", "fonts-dejavu-core"]

INSTALLED_FILES = [
    "usr/bin/korvel",
    "usr/bin/korvel-device",
    "usr/share/applications/korvel.desktop",
    "usr/share/icons/hicolor/scalable/apps/korvel.svg",
    "usr/share/icons/hicolor/16x16/apps/korvel.png",
    "usr/share/icons/hicolor/32x32/apps/korvel.png",
    "usr/share/icons/hicolor/48x48/apps/korvel.png",
]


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


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


class PackageTest(unittest.TestCase):
    def setUp(self):
        if not BUILD_DIR or not os.path.exists(os.path.join(BUILD_DIR, "CPackConfig.cmake")):
            raise HarnessError("KORVEL_BUILD_DIR names no configured build tree; run through ctest")
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.root = os.path.realpath(os.path.join(self.folder.name, "root"))
        self.deb = build_package(os.path.join(self.folder.name, "out"))
        run(["dpkg", "-x", self.deb, self.root])

    def test_package_declares_dependencies_holds_files_and_runs_installed(self):
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"])
        names = depends_names(depends)
        missing = [name for name in REQUIRED_DEPENDS if name not in names]
        self.assertEqual(missing, [], f"Depends: {depends}")

        for path in INSTALLED_FILES:
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        libraries = glob.glob(os.path.join(self.root, "usr/lib*/**/korvel/librs232.so"),
                              recursive=True)
        self.assertEqual(len(libraries), 1, "one private librs232.so under usr/lib")
        library = libraries[0]
        desktop = os.path.join(self.root, "usr/share/applications/korvel.desktop")
        run(["desktop-file-validate", desktop])

        self.run_installed_program(library)

    def run_installed_program(self, library):
        xvfb = Xvfb()
        self.addCleanup(xvfb.close)
        screen = Screen(xvfb.display)
        link = os.path.join(self.folder.name, "com1")
        device = VirtualDevice(os.path.join(self.root, "usr/bin/korvel-device"), "--link", link)
        self.addCleanup(device.close)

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
