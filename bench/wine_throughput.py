#!/usr/bin/env python3
"""KORVEL.exe under load under Wine: the Windows build on a private Xvfb, its COM1 mapped to the
virtual device, which streams the same 40-byte CR LF lines as bench/throughput.py as fast as the
program reads them. Prints, for each size, how fast the bytes were displayed, what they cost in
CPU and memory, how long the window took to answer, and whether DATA.TXT holds every byte. These
are Wine figures: Wine's serial layer and its GDI stand between the program and the machine, so
they say how the program behaves, not how fast it is on Windows. It builds nothing: build first,

    scripts/build-windows
    cmake --build --preset win --target korvel_probe
    cmake --preset default && cmake --build --preset default --target korvel-device
    bench/wine_throughput.py

How each figure is taken (MB is 2^20 bytes):
- displayed: from the open (a click on "Otevřít COM") until the receive pane's text, read through
  WM_GETTEXTLENGTH every 50 ms, holds every byte.
- CPU s/MB: user + system time of the program's process (Wine runs it in one Linux process) over
  the same span, per MB.
- memory: peak resident size (VmHWM) minus the resident size before the port opened, per byte.
- ping: round trips of an empty message (WM_NULL) sent to the window from another program every
  20 ms during the run; the window's message loop answers it between ticks, so a busy tick delays
  the answer. The longest.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e", "win32"))
sys.path.insert(0, HERE)

from window_support import Probe, WinePrefix, install, map_port  # noqa: E402
from e2e_support import Screen, Xvfb, start, stop_process, wait_until  # noqa: E402
from throughput import HEADER, MB, TICKS, displayed, sent_bytes, stream_file  # noqa: E402


def proc_field(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def run_once(args, screen, prefix, probe, folder, pattern_path, pattern, count):
    link = os.path.join(folder, "com1")
    device = start([args.device, "--send-file", pattern_path, "--repeat", "--bytes", str(count),
                    "--link", link], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   start_new_session=True)
    data = os.path.join(folder, "data")
    os.makedirs(data, exist_ok=True)
    capture = os.path.join(data, "DATA.TXT")
    if os.path.exists(capture):
        os.unlink(capture)
    program = None
    try:
        wait_until(lambda: os.path.islink(link), 15, "the virtual device")
        exe = install(os.path.join(folder, "KORVEL"), os.path.join(args.build_win, "KORVEL.exe"),
                      os.path.join(args.build_win, "RS232.dll"))
        program = prefix.start([exe], display=screen.display, cwd=data,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not probe.ask("wait 90", 100)["ok"]:
            raise SystemExit("KORVEL's window did not appear")
        controls = {c["name"]: c for c in probe.ask("layout")["controls"]}
        time.sleep(1.0)
        resident = proc_field(program.pid, "VmRSS")
        expected = len(displayed(sent_bytes(pattern, count)))
        longest = [0.0]
        stop = threading.Event()

        def ping():
            # A second driver, so that the pings go on while the first one polls the length.
            pinger = Probe(prefix, probe.program, screen.display)
            try:
                while not stop.is_set():
                    longest[0] = max(longest[0], pinger.ask("ping 1")["longest"])
            finally:
                pinger.close()

        cpu_before = cpu_seconds(program.pid)
        x, y = controls["Command1"]["centre"]
        started = time.monotonic()
        screen.xdotool("mousemove", x, y, "click", "1")
        pinging = threading.Thread(target=ping, daemon=True)
        pinging.start()
        wait_until(lambda: probe.ask("length Text4")["length"] >= expected, 900,
                   "the pane to hold every byte")
        seconds = time.monotonic() - started
        cpu = cpu_seconds(program.pid) - cpu_before
        stop.set()
        pinging.join(30)
        peak = proc_field(program.pid, "VmHWM")
        x, y = controls["Command6"]["centre"]
        screen.xdotool("mousemove", x, y, "click", "1")
        wait_until(lambda: os.path.exists(capture) and os.path.getsize(capture) >= expected, 120,
                   "DATA.TXT")
        time.sleep(0.5)
        with open(capture, "rb") as f:
            saved = f.read()
        header = HEADER.match(saved)
        whole = bool(header) and saved[header.end():] == displayed(sent_bytes(pattern, count)) + b"\r\n"
        return {"MB/s": count / MB / seconds, "CPU s/MB": cpu / (count / MB),
                "growth B/B": (peak - resident) / count, "peak MB": peak / MB,
                "longest ping ms": longest[0], "DATA.TXT whole": "yes" if whole else "NO"}
    finally:
        if program is not None:
            stop_process(program)
        stop_process(device)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-win", default="build-win")
    parser.add_argument("--device", default="build/korvel-device")
    parser.add_argument("--sizes", default="1,10,50", help="MB per run, comma-separated")
    parser.add_argument("--runs", type=int, default=1, help="runs per size")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="korvel-wine-bench-")
    pattern_path = os.path.join(folder, "lines")
    pattern = stream_file(pattern_path)
    xvfb = Xvfb()
    prefix = probe = None
    try:
        screen = Screen(xvfb.display)
        # COM1 names the device's link, which each run's device makes anew.
        prefix = WinePrefix()
        map_port(prefix, 1, os.path.join(folder, "com1"))
        probe = Probe(prefix, os.path.abspath(os.path.join(args.build_win, "tests", "e2e", "win32",
                                                           "korvel_probe.exe")), xvfb.display)
        rows = []
        for size in (int(s) for s in args.sizes.split(",")):
            for _ in range(args.runs):
                rows.append((size, run_once(args, screen, prefix, probe, folder, pattern_path,
                                            pattern, size * MB)))
                print(f"{size} MB: {rows[-1]}", flush=True)
        print("\nsize | " + " | ".join(rows[0][1]))
        for size, row in rows:
            print(f"{size} MB | " + " | ".join(
                f"{v:.3f}" if isinstance(v, float) else str(v) for v in row.values()))
    finally:
        if probe:
            probe.close()
        if prefix:
            prefix.close()
        xvfb.close()
        subprocess.run(["rm", "-rf", folder], check=False)


if __name__ == "__main__":
    main()
