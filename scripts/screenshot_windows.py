#!/usr/bin/env python3
"""Makes the README's picture of the Windows window, docs/korvel-windows.png: KORVEL.exe under Wine
on a private Xvfb, in a Wine desktop that draws the window's title bar as Windows does, with COM1
mapped to the virtual device sending sensor lines; opens the port, types a number, captures the
window. scripts/screenshot --windows runs it after building what it needs.

Usage: screenshot_windows.py BUILD_WIN DEVICE OUTPUT.png
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "win32"))
from window_support import Probe, WinePrefix, install, map_port, use_desktop  # noqa: E402
from e2e_support import Screen, VirtualDevice, Xvfb, stop_process, wait_until  # noqa: E402


def main():
    build, device_program, output = sys.argv[1:4]
    xvfb = Xvfb()
    screen = Screen(xvfb.display)
    device = VirtualDevice(device_program, "--sensor", "--rate", "60", "--bytes", "120")
    prefix = probe = None
    program = None
    try:
        prefix = WinePrefix()
        use_desktop(prefix, "760x600")
        map_port(prefix, 1, device.path)
        folder = os.path.join(prefix.path, "drive_c", "KORVEL")
        exe = install(folder, os.path.join(build, "KORVEL.exe"), os.path.join(build, "RS232.dll"))
        program = prefix.start([exe], display=xvfb.display, cwd=folder,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        probe = Probe(prefix, os.path.join(os.path.abspath(build), "tests", "e2e", "win32",
                                            "korvel_probe.exe"), xvfb.display)
        if not probe.ask("wait 90", 100)["ok"]:
            raise SystemExit("KORVEL's window did not appear")
        window = probe.ask("layout")
        controls = {c["name"]: c for c in window["controls"]}
        time.sleep(1)

        def click(name):
            x, y = controls[name]["centre"]
            screen.xdotool("mousemove", x, y, "click", "1")

        click("Command1")
        device.output.wait_for("terminal opened the port", 60)
        click("Text1")
        screen.xdotool("key", "--delay", "80", "6", "5", "Return")
        device.output.wait_for("done: sent", 60)
        time.sleep(1)  # the receive pane fills on the program's timer
        screen.xdotool("mousemove", 759, 599)
        time.sleep(0.5)
        left, top, width, height = window["outer"]
        os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}",
                        "+repage", "-strip", output], env=screen.env, check=True)
        print(f"Wrote {output}")
    finally:
        if probe:
            probe.close()
        if program:
            stop_process(program)
        if prefix:
            prefix.close()
        device.close()
        xvfb.close()


if __name__ == "__main__":
    main()
