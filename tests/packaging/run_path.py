"""What the run-path checks of the build tree's program and the installed one share: the run path
written into an ELF file, the files a process has mapped, and a stand-in librs232.so that marks
its loading."""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_support import HarnessError  # noqa: E402

MARKING_LIBRARY = os.environ.get("KORVEL_MARKING_LIBRARY", "")


def run_path_entries(path):
    """The entries of the file's RUNPATH and RPATH, in order; an empty entry stays as ''."""
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True,
                             timeout=30).stdout
    entries = []
    for value in re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic):
        entries.extend(value.split(":"))
    return entries


def mapped_files(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


def put_marking_library(folder):
    """Puts the stand-in librs232.so into folder; the returned path appears if it is ever loaded."""
    if not MARKING_LIBRARY:
        raise HarnessError("KORVEL_MARKING_LIBRARY is not set; run the test through ctest")
    shutil.copy(MARKING_LIBRARY, os.path.join(folder, "librs232.so"))
    return os.path.join(folder, "LOADED")
