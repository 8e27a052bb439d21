#!/usr/bin/env python3
"""The whole program under load: the built korvel under a private Xvfb, its COM1 opened on the
virtual device, which streams 40-byte CR LF lines as fast as the program reads them. Prints, for
each size, how fast the bytes were displayed, what they cost in CPU and memory, how long the window
took to answer, and whether DATA.TXT holds every byte. It builds nothing: build first, e.g.

    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_BENCH=ON
    cmake --build build -j2
    bench/throughput.py --build build

Given several build folders (--build A B), it compares them: every run is made once per build,
one build right after the other, so that a change in the machine's load falls on all of them
alike; after the tables it prints, per kind of run, the medians side by side and the ratio of
each build's figure to the first build's. The virtual device of the first build serves them all.

How each figure is taken (MB is 2^20 bytes):
- displayed: from the click on "Otevřít COM" to the end of the last stretch of work of the
  program's window thread, sampled every millisecond or so from /proc (the window thread works on
  every tick that drained bytes, and only for a few microseconds on a tick that found none). A
  DATA.TXT save made afterwards must hold every byte sent, so an early end would show as a loss.
- CPU s/MB: user + system time of every thread of the program over the same span; "window
  CPU s/MB" the window thread's alone (drain, store, pane), without the serial library's reader.
- memory: peak resident size (VmHWM) minus the resident size before the port opened, per byte.
- ping: round trips of _NET_WM_PING messages to the window, sent every 20 ms during the run (see
  tests/e2e/window_ping.py); answered by the program's event loop, so a busy tick delays the answer. The
  longest, the 99th percentile, and how many took over 50 ms.
  For the slowest ping, how long the window thread ran and how long it waited for a CPU while
  the ping was out; the rest of the round trip it slept, and the delay was elsewhere.
- longest work: the longest stretch in which the window thread was running or waiting for a CPU
  without sleeping, and the CPU time in it: a tick's drain and the repaint it asks for.
- window / others ran, waited: over the whole run, the seconds the window thread and the other
  threads together (the serial library's reader, Qt's) ran and waited for a CPU. A reader that
  waits long cannot keep the library's buffer filled, and the display waits for it.
- fifths: CPU per MB while the first and the last fifth of the bytes were received. The received
  count (the program's rchar) stands for the displayed count only while the display keeps up, so
  the figure is given only for the paced runs, paced below the display rate, and left out when
  a run's last byte was displayed more than two ticks after it arrived; the median of the runs
  is printed after the table. "window" gives the same for
  the window thread alone (drain, store, pane); the rest is mostly the serial library's reader
  thread, whose cost per MB depends on how the pseudo-terminal splits the stream into reads.

The device, the program and Xvfb each run in a session of their own, as they do when the device
is started in a terminal and the program from the desktop. Where the system shares the CPU out by
session first (Linux's autogroup), one shared session would leave the window, the device and
this script splitting a single share, and the window would wait behind the device for the CPU.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from e2e_support import (CAPTURE_HEADER as HEADER, Screen, Xvfb, displayed, start,  # noqa: E402
                         stop_process, wait_until)
from window_ping import WindowPinger  # noqa: E402

MB = 1 << 20
TICKS = os.sysconf("SC_CLK_TCK")
COMMAND1 = (8 + 16 + 73 // 2, 192 + 25 // 2)   # "Otevřít COM", in the window's client area
COMMAND6 = (8 + 16 + 97 // 2, 280 + 49 // 2)   # "ULOŽIT ČTENÍ Z PICAXE"
BUSY_NS = 300_000  # window-thread CPU in one sample that counts as work, not an idle tick
# Between ticks that drain, the window thread still wakes now and then for a few hundred
# microseconds (a ping, a timer); a stretch of work with less CPU than this in all did not drain.
DRAIN_NS = 1_000_000


def stream_file(path):
    """About 1 MB of numbered 40-byte lines with a few Windows-1250 letters; the device repeats it."""
    lines = []
    for number in range(MB // 40):
        line = b"%08d Teplota 21,5 \xb0C, tlak \x9aum: ok\r\n" % number
        assert len(line) == 40
        lines.append(line)
    data = b"".join(lines)
    with open(path, "wb") as f:
        f.write(data)
    return data


def sent_bytes(pattern, count):
    whole, part = divmod(count, len(pattern))
    return pattern * whole + pattern[:part]


class Proc:
    """Figures of one running process from /proc."""

    def __init__(self, pid):
        self.pid = pid

    def _read(self, name):
        with open(f"/proc/{self.pid}/{name}") as f:
            return f.read()

    def cpu_ticks(self):
        fields = self._read("stat").rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime

    def status(self, key):
        match = re.search(rf"^{key}:\s+(\d+) kB", self._read("status"), re.M)
        return int(match.group(1)) * 1024

    def rchar(self):
        return int(re.search(r"^rchar: (\d+)", self._read("io"), re.M).group(1))

    def thread_ns(self, tid):
        running, waiting, _ = self._read(f"task/{tid}/schedstat").split()
        return int(running), int(waiting)

    def all_threads_ns(self):
        total = 0
        for tid in os.listdir(f"/proc/{self.pid}/task"):
            try:
                total += self.thread_ns(tid)[0]
            except (FileNotFoundError, ProcessLookupError):
                pass  # a thread that ended between the listing and the read
        return total


    def other_threads_ns(self):
        """(name, running ns, waiting for a CPU ns) of each thread but the window's, by id."""
        times = {}
        for tid in os.listdir(f"/proc/{self.pid}/task"):
            if int(tid) == self.pid:
                continue
            try:
                with open(f"/proc/{self.pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
                times[tid] = (name, *self.thread_ns(tid))
            except (FileNotFoundError, ProcessLookupError):
                pass
        return times


def waits(before, after):
    """Seconds run and waited for a CPU between two readings of other_threads_ns, and the CPU
    seconds by thread name; a thread that started in between counts from its start."""
    ran = waited = 0
    by_name = {}
    for tid, (name, running, waiting) in after.items():
        start = before.get(tid, (name, 0, 0))
        ran += running - start[1]
        waited += waiting - start[2]
        by_name[name] = by_name.get(name, 0) + (running - start[1]) / 1e9
    return ran / 1e9, waited / 1e9, by_name


class Sampler:
    """Samples the window thread's CPU, all threads' CPU and rchar about every millisecond."""

    def __init__(self, proc):
        self.proc = proc
        self.samples = []  # (time, window thread running ns, waiting ns, all threads ns, rchar)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        while not self._stop.is_set():
            try:
                running, waiting = self.proc.thread_ns(self.proc.pid)
                now = time.monotonic()
                self.samples.append((now, running, waiting, self.proc.all_threads_ns(),
                                     self.proc.rchar()))
            except (FileNotFoundError, ProcessLookupError):
                return
            time.sleep(0.001)

    def start(self):
        self._thread.start()

    def stop(self):
        self._stop.set()
        self._thread.join()

    def last_work(self, before):
        """The end time of the last stretch of the window thread's work before `before` that
        took DRAIN_NS of CPU or more: a stretch runs on while samples less than 2 ms apart each
        show some work."""
        end = None
        stretch_end = None
        stretch_cpu = 0
        for a, b in zip(self.samples, self.samples[1:]):
            if b[0] > before:
                break
            cpu = b[1] - a[1]
            if cpu + (b[2] - a[2]) < 50_000:
                continue
            if stretch_end is None or a[0] - stretch_end > 0.002:
                stretch_cpu = 0
            stretch_cpu += cpu
            stretch_end = b[0]
            if stretch_cpu >= DRAIN_NS:
                end = stretch_end
        return end

    def window_during(self, start, end):
        """(running, waiting for a CPU) seconds of the window thread from start to end, from the
        samples just outside that span."""
        before = next((s for s in reversed(self.samples) if s[0] <= start), None)
        after = next((s for s in self.samples if s[0] >= end), None)
        if before is None or after is None:
            return None, None
        return (after[1] - before[1]) / 1e9, (after[2] - before[2]) / 1e9

    def longest_work(self, since, until):
        """(wall seconds, CPU seconds) of the longest stretch without sleep of the window thread."""
        best = (0.0, 0.0)
        stretch_start = None
        for a, b in zip(self.samples, self.samples[1:]):
            if not since <= a[0] <= until:
                continue
            active = (b[1] - a[1]) + (b[2] - a[2]) >= 0.8 * (b[0] - a[0]) * 1e9
            if active and stretch_start is None:
                stretch_start = a
            elif not active and stretch_start is not None:
                best = max(best, (a[0] - stretch_start[0], (a[1] - stretch_start[1]) / 1e9))
                stretch_start = None
        return best

    def fifths(self, rchar_before, count, column=3):
        """CPU s/MB over the first and the last fifth of the bytes received; column 3 counts all
        threads, column 1 the window thread alone. The window thread works in bursts, one per
        tick, so each mark is moved on to the first moment it is idle: a fifth holds whole ticks,
        and its bytes are those received between its marks."""
        def mark(received):
            for a, b in zip(self.samples, self.samples[1:]):
                idle = (b[1] - a[1]) + (b[2] - a[2]) < BUSY_NS  # neither running nor runnable
                if b[4] - rchar_before >= received and idle:
                    return b
            return None
        # The first mark waits for the first byte, so the click and the port's opening stay out.
        marks = [mark(max(1, count * k // 5)) for k in (0, 1, 4, 5)]
        if None in marks:
            return None, None

        def per_mb(a, b):
            return (b[column] - a[column]) / 1e9 / ((b[4] - a[4]) / MB) if b[4] > a[4] else None
        return per_mb(marks[0], marks[1]), per_mb(marks[2], marks[3])


def last_record(path):
    with open(path, "rb") as f:
        data = f.read()
    starts = [m.start() for m in HEADER.finditer(data)]
    if not starts:
        return None
    record = data[starts[-1]:]
    return record[HEADER.match(record).end():-2]


def run_once(args, build, screen, folder, pattern, pattern_path, count, rate=None):
    link = os.path.join(folder, "com1")
    device = start([os.path.join(args.build[0], "korvel-device"), "--send-file", pattern_path,
                    "--repeat", "--bytes", str(count), "--link", link] +
                   (["--rate", str(rate)] if rate else []),
                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                   start_new_session=True)
    device_lines = []
    done = threading.Event()

    def pump():
        for line in device.stdout:
            device_lines.append((time.monotonic(), line.strip()))
            if line.startswith("done: sent"):
                done.set()
    pumping = threading.Thread(target=pump, daemon=True)
    pumping.start()
    wait_until(lambda: os.path.islink(link), 15, "the virtual device")

    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "LD_LIBRARY_PATH")}
    env.update(DISPLAY=screen.display, RS232_COM1=link, QT_QPA_PLATFORM="xcb",
               XDG_RUNTIME_DIR=folder)
    capture = os.path.join(folder, "DATA.TXT")
    if os.path.exists(capture):
        os.unlink(capture)
    with open(os.path.join(folder, "korvel.log"), "wb") as log:
        program = start([os.path.join(build, "korvel")], cwd=folder, env=env, stdout=log,
                        stderr=subprocess.STDOUT, start_new_session=True)
    pinger = sampler = None
    try:
        window = screen.visible_window_of(program.pid, 30)
        time.sleep(1.0)  # the first paints and the start-up's allocations settle
        proc = Proc(program.pid)
        pinger = WindowPinger(screen.display, window)
        pinger.start()
        sampler = Sampler(proc)
        sampler.start()
        time.sleep(0.3)
        rss_before = proc.status("VmRSS")
        ticks_before, ns_before, rchar_before = proc.cpu_ticks(), proc.all_threads_ns(), proc.rchar()
        window_before, others_before = proc.thread_ns(program.pid), proc.other_threads_ns()
        clicked = time.monotonic()
        screen.click(window, *COMMAND1)
        if not done.wait(args.timeout):
            raise RuntimeError(f"the device did not send {count} bytes within {args.timeout} s")
        # Done sending; the program may still be draining what it holds. Wait for a quiet half
        # second of the window thread (it works on every tick that finds bytes).
        def quiet():
            now = time.monotonic()
            last = sampler.last_work(now)
            return last is not None and now - last > 0.5
        wait_until(quiet, args.timeout, "the window thread to fall quiet", interval=0.05)
        saving = time.monotonic()
        end = sampler.last_work(saving)
        ticks, ns, hwm = proc.cpu_ticks(), proc.all_threads_ns(), proc.status("VmHWM")
        window_after, others_after = proc.thread_ns(program.pid), proc.other_threads_ns()
        received_end = next((s[0] for s in sampler.samples if s[4] - rchar_before >= count), None)
        pinger.stop()
        sampler.stop()

        screen.click(window, *COMMAND6)
        expected = displayed(sent_bytes(pattern, count))
        wanted_size = len(b"Z\xe1pis : 00:00:00\r\n") + len(expected) + 2
        def saved():
            return os.path.exists(capture) and os.path.getsize(capture) >= wanted_size
        try:
            wait_until(saved, 30, "DATA.TXT", interval=0.1)
            time.sleep(0.2)
        except Exception:
            pass
        text = last_record(capture) if os.path.exists(capture) else None
        if text == expected:
            verdict = "yes"
        elif text is None:
            verdict = "NO: nothing saved"
        else:
            differ = next((i for i, (a, b) in enumerate(zip(text, expected)) if a != b),
                          min(len(text), len(expected)))
            verdict = f"NO: {len(text)} of {len(expected)} bytes, first difference at {differ}"

        lag = end - received_end if received_end else None
        first = last = window_first = window_last = None
        # Unpaced, the received count runs up to 8 MiB ahead of the display, so it does not mark
        # the display's progress.
        if rate is not None and lag is not None and lag <= 0.2:
            first, last = sampler.fifths(rchar_before, count)
            window_first, window_last = sampler.fifths(rchar_before, count, column=1)
        opened = next((t for t, line in device_lines if "terminal opened the port" in line), None)
        seconds = end - opened
        longest_ping, pings = pinger.longest(clicked, saving)
        ping_p99 = pinger.percentile(0.99, clicked, saving)
        slow_pings = pinger.slower_than(0.050, clicked, saving)
        slowest = pinger.slowest(clicked, saving)
        ran, waited = sampler.window_during(*slowest) if slowest else (None, None)
        work_wall, work_cpu = sampler.longest_work(clicked, saving)
        return {
            "MB": count / MB,
            "paced MB/s": rate / MB if rate else None,
            "MB/s displayed": count / MB / seconds,
            "open delay ms": (opened - clicked) * 1000,
            "CPU s/MB": (ns - ns_before) / 1e9 / (count / MB),
            "CPU s/MB (stat)": (ticks - ticks_before) / TICKS / (count / MB),
            "peak RSS MB": hwm / MB,
            "growth B/B": (hwm - rss_before) / count,
            "ping max ms": longest_ping * 1000 if longest_ping is not None else None,
            "ping p99 ms": ping_p99 * 1000 if ping_p99 is not None else None,
            "pings": pings,
            "pings > 50 ms": slow_pings,
            "  slowest: ran ms": ran * 1000 if ran is not None else None,
            "  slowest: waited ms": waited * 1000 if waited is not None else None,
            "unanswered": pinger.unanswered,
            "work max ms": work_wall * 1000,
            "work CPU ms": work_cpu * 1000,
            "window CPU s/MB": (window_after[0] - window_before[0]) / 1e9 / (count / MB),
            "window ran s": (window_after[0] - window_before[0]) / 1e9,
            "window waited s": (window_after[1] - window_before[1]) / 1e9,
            "others ran s": waits(others_before, others_after)[0],
            "others waited s": waits(others_before, others_after)[1],
            "others by name": " ".join(
                f"{name}:{seconds:.3f}"
                for name, seconds in sorted(waits(others_before, others_after)[2].items())),
            "fifth 1 s/MB": first,
            "fifth 5 s/MB": last,
            "last/first": last / first if first and last else None,
            "window last/first": (window_last / window_first
                                  if window_first and window_last else None),
            "display lag ms": lag * 1000 if lag is not None else None,
            "all bytes": verdict,
        }
    finally:
        for helper in (pinger, sampler):
            if helper is not None:
                helper.stop()
        if pinger is not None:
            pinger.close()
        stop_process(program)
        # The pump reads on to the end of the device's output before the stream is closed.
        stop_process(device, close_streams=False)
        pumping.join(5)
        device.stdout.close()


def print_table(rows):
    keys = list(rows[0].keys())
    width = max(len(k) for k in keys)
    print()
    for key in keys:
        cells = []
        for row in rows:
            value = row[key]
            if isinstance(value, float):
                cells.append(f"{value:>12.4f}" if abs(value) < 10 else f"{value:>12.1f}")
            elif value is None:
                cells.append(f"{'-':>12}")
            else:
                cells.append(f"{value!s:>12}")
        print(f"{key:<{width}}  " + " ".join(cells))


def logic_benchmarks(build):
    for name, what in (("korvel_drain_bench", "the drain logic alone"),
                       ("korvel_library_drain_bench", "the drain through our serial library")):
        program = os.path.join(build, "bench", name)
        if not os.access(program, os.X_OK):
            print(f"\n(no {program}: configure with -DKORVEL_BUILD_BENCH=ON)")
            continue
        print(f"\n{what.capitalize()} (Google Benchmark; bytes_per_second is per CPU second):",
              flush=True)
        subprocess.run([program, "--benchmark_counters_tabular=true"], check=False)


# Per kind of run, how the runs of one build are summed up for the comparison.
COMPARED = (
    ("MB/s displayed", statistics.median, "median"),
    ("MB/s displayed", min, "lowest"),
    ("CPU s/MB", statistics.median, "median"),
    ("window CPU s/MB", statistics.median, "median"),
    ("growth B/B", statistics.median, "median"),
    ("peak RSS MB", max, "highest"),
    ("ping max ms", max, "highest"),
    ("ping p99 ms", statistics.median, "median"),
    ("pings > 50 ms", sum, "all runs"),
    ("work max ms", max, "highest"),
)


def print_comparison(builds, rows):
    """Per kind of run (size, pacing), each build's summed-up figures and their ratio to the first
    build's."""
    kinds = []
    for row in rows[builds[0]]:
        kind = (row["MB"], row["paced MB/s"])
        if kind not in kinds:
            kinds.append(kind)
    names = [os.path.basename(b) or b for b in builds]
    for size, paced in kinds:
        runs = {b: [r for r in rows[b] if (r["MB"], r["paced MB/s"]) == (size, paced)]
                for b in builds}
        title = f"{size:g} MB" + (f" paced at {paced:g} MB/s" if paced else "")
        print(f"\n{title}, {len(runs[builds[0]])} run(s) per build:")
        header = f"{'':<28}" + "".join(f"{n[-12:]:>13}" for n in names)
        header += "".join(f"{'/ ' + names[0][-10:]:>13}" for _ in names[1:])
        print(header)
        for key, reduce, how in COMPARED:
            values = []
            for b in builds:
                figures = [r[key] for r in runs[b] if r[key] is not None]
                values.append(reduce(figures) if figures else None)
            cells = "".join(f"{v:>13.4g}" if v is not None else f"{'-':>13}" for v in values)
            for v in values[1:]:
                ok = v is not None and values[0]
                cells += f"{v / values[0]:>13.2f}" if ok else f"{'-':>13}"
            print(f"{key + ' (' + how + ')':<28}{cells}")
        verdicts = ["all" if all(r["all bytes"] == "yes" for r in runs[b]) else "NOT all"
                    for b in builds]
        print(f"{'bytes in DATA.TXT':<28}" + "".join(f"{v:>13}" for v in verdicts))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", nargs="+", default=["build"],
                        help="the build folder (default: build); several are compared, run by "
                             "run, the first one counting as the baseline")
    parser.add_argument("--sizes", default="1,10,50", help="megabytes to stream, comma-separated")
    parser.add_argument("--repeat", type=int, default=1,
                        help="how many times to stream each size (default 1)")
    parser.add_argument("--paced", type=float, default=12,
                        help="MB/s of a last, paced 50 MB run, slow enough for the display to keep "
                             "up, for the fifths (default 12; 0: none)")
    parser.add_argument("--paced-runs", type=int, default=5,
                        help="how many times to make the paced run (default 5): a fifth is only "
                             "a few ticks, so one run's fifths are rough")
    parser.add_argument("--timeout", type=float, default=300, help="seconds allowed per step")
    parser.add_argument("--no-logic", action="store_true", help="skip the logic benchmark")
    args = parser.parse_args()
    args.build = [os.path.abspath(b) for b in args.build]
    for build in args.build:
        for name in ("korvel", "korvel-device"):
            if not os.access(os.path.join(build, name), os.X_OK):
                sys.exit(f"{build}/{name} is missing: build first")

    print(f"{time.strftime('%Y-%m-%d %H:%M')}, {os.cpu_count()} CPUs, "
          f"load average {os.getloadavg()[0]:.2f} (other work on the machine skews every figure)")
    xvfb = Xvfb()
    rows = {build: [] for build in args.build}
    loads = []

    def each_build(what, count, rate=None):
        for build in args.build:
            label = f" ({os.path.basename(build)})" if len(args.build) > 1 else ""
            print(f"{what}{label} ...", flush=True)
            loads.append(os.getloadavg()[0])
            rows[build].append(run_once(args, build, screen, folder, pattern, pattern_path, count,
                                        rate))
    try:
        screen = Screen(xvfb.display)
        with tempfile.TemporaryDirectory() as folder:
            pattern_path = os.path.join(folder, "lines.bin")
            pattern = stream_file(pattern_path)
            for size in (int(s) for s in args.sizes.split(",") if s):
                for run in range(args.repeat):
                    counted = f" ({run + 1})" if args.repeat > 1 else ""
                    each_build(f"streaming {size} MB{counted}", size * MB)
            for run in range(args.paced_runs if args.paced else 0):
                each_build(f"streaming 50 MB paced at {args.paced:g} MB/s ({run + 1})", 50 * MB,
                           int(args.paced * MB))
    finally:
        xvfb.close()
    for build in args.build:
        if len(args.build) > 1:
            print(f"\n== {build}")
        print_table(rows[build])
        for key in ("last/first", "window last/first"):
            ratios = sorted(row[key] for row in rows[build] if row[key] is not None)
            if ratios:
                print(f"{key} over the paced runs: median {statistics.median(ratios):.2f}, "
                      f"{ratios[0]:.2f} to {ratios[-1]:.2f}")
    if len(args.build) > 1:
        print_comparison(args.build, rows)
    print(f"\nload average before each run: {min(loads):.2f} to {max(loads):.2f}; "
          f"after: {os.getloadavg()[0]:.2f}")
    if not args.no_logic:
        for build in args.build:
            logic_benchmarks(build)


if __name__ == "__main__":
    main()
