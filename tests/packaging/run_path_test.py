"""The build tree's program finds its serial library in its own folder and never in the folder it
is started from: its run path is $ORIGIN alone, and a librs232.so in the current folder is not
loaded. The installed program is checked the same way in package_test.py."""

import os
import subprocess
import tempfile
import unittest

from run_path import mapped_files, put_marking_library, run_path_entries
from e2e_support import HarnessError, required_program, start, stop_process, wait_until

PROGRAM = required_program("KORVEL_PROGRAM")
LIBRARY = os.environ.get("KORVEL_BUILD_LIBRARY", "")
if not LIBRARY:
    raise HarnessError("KORVEL_BUILD_LIBRARY is not set; run the test through ctest")
SLOW = 60  # seconds for the program to start (sanitizer builds)


class RunPathTest(unittest.TestCase):
    def test_run_path_is_the_program_folder_alone(self):
        # An empty entry would be the current folder.
        self.assertEqual(run_path_entries(PROGRAM), ["$ORIGIN"])

    def test_library_in_the_current_folder_is_not_loaded(self):
        with tempfile.TemporaryDirectory() as folder:
            marker = put_marking_library(folder)
            env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
            env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=folder)
            with open(os.path.join(folder, "korvel.log"), "wb") as log:
                program = start([PROGRAM], cwd=folder, env=env, stdout=log,
                                stderr=subprocess.STDOUT)
            self.addCleanup(stop_process, program)

            def loaded_library():
                if program.poll() is not None:
                    with open(os.path.join(folder, "korvel.log"), "rb") as f:
                        self.fail(f"the program ended ({program.returncode}): {f.read()[-2000:]}")
                return next((path for path in mapped_files(program.pid)
                             if path.endswith("/librs232.so")), None)

            loaded = wait_until(loaded_library, SLOW, "the program to load a librs232.so")
            self.assertFalse(os.path.exists(marker), "the current folder's librs232.so was loaded")
            self.assertEqual(loaded, os.path.realpath(LIBRARY))


if __name__ == "__main__":
    unittest.main(verbosity=2)
