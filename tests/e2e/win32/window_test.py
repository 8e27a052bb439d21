"""KORVEL.exe end to end under Wine on a private Xvfb: its window read back through the Win32 API
(korvel_probe.exe) against the layout table, driven with xdotool as the Linux window tests drive
theirs, COM1 on a pseudo-terminal through our RS232.dll, and the calls the window makes counted by
a stand-in RS232.dll that records them.

Run through scripts/test, or by hand with KORVEL_WIN_BUILD naming the Windows build tree."""

import os
import re
import struct
import subprocess
import tempfile
import termios
import threading
import time
import tty
import unittest

from window_support import (HarnessError, Probe, WinePrefix, install, map_port, set_dpi,
                            set_registry, windows_path)
from e2e_support import (Screen, Xvfb, capture_records, displayed, read_available, read_exactly,
                         stop_process, wait_until)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BUILD = os.environ.get("KORVEL_WIN_BUILD", os.path.join(ROOT, "build-win"))
PROGRAM = os.path.join(BUILD, "KORVEL.exe")
LIBRARY = os.path.join(BUILD, "RS232.dll")
CALL_LOG_LIBRARY = os.path.join(BUILD, "tests", "e2e", "win32", "call_log", "RS232.dll")
PROBE = os.path.join(BUILD, "tests", "e2e", "win32", "korvel_probe.exe")

SLOW = 90  # seconds for anything that needs Wine to start or answer
DPI = 96

# ControlKind in ui/layout/form1_layout.h, and the Win32 class each is built as.
FRAME, COMBO, BUTTON, LABEL, SEND_PANE, RECEIVE_PANE = range(6)
CLASSES = {FRAME: "KorvelFrame1", COMBO: "ComboBox", BUTTON: "Button", LABEL: "Static",
           SEND_PANE: "Edit", RECEIVE_PANE: "KorvelReceivePane"}

WS_TABSTOP, WS_VSCROLL, WS_HSCROLL = 0x00010000, 0x00200000, 0x00100000
WS_OVERLAPPEDWINDOW = 0x00CF0000
CBS_DROPDOWN, CBS_SORT = 0x0002, 0x0100
BS_TYPEMASK, BS_PUSHBUTTON, BS_MULTILINE, BS_CENTER = 0x000F, 0x0000, 0x2000, 0x0300
SS_TYPEMASK, SS_LEFT = 0x001F, 0x0000
ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, ES_WANTRETURN = 0x0004, 0x0040, 0x0080, 0x1000


def pixels(twips, dpi=DPI):
    """Twips as pixels, rounded half away from zero as the program rounds them."""
    return int(twips * dpi / 1440 + 0.5)


def pane_text(data):
    """The pane's bytes as the pane gives them as text: Windows-1250, byte 0 as U+2400."""
    out = []
    for byte in data:
        if byte == 0:
            out.append("\u2400")
        else:
            try:
                out.append(bytes([byte]).decode("cp1250"))
            except UnicodeDecodeError:  # the five unassigned bytes keep their number
                out.append(chr(byte))
    return "".join(out)


xvfb = screen = prefix = probe = None
device = None  # the master side of the pseudo-terminal that Wine presents as COM1
device12 = None  # and the one it presents as COM12, a number the port box cannot name
device_path = None  # its slave side, which Wine opens as COM1
table = None


def setUpModule():
    global xvfb, screen, prefix, probe, device, device12, device_path, table
    for path in (PROGRAM, LIBRARY, CALL_LOG_LIBRARY, PROBE):
        if not os.path.isfile(path):
            raise HarnessError(f"{path} is missing: build the Windows tree first (scripts/test)")
    xvfb = Xvfb()
    try:
        screen = Screen(xvfb.display)
        device, slave_path = open_device()
        device_path = slave_path
        device12, slave12_path = open_device()
        prefix = WinePrefix()  # a copy of KORVEL_WINE_TEMPLATE when that names a folder
        set_dpi(prefix, DPI)
        map_port(prefix, 12, slave12_path)
        map_port(prefix, 1, slave_path)  # checks that Wine's COM1 now leads there
        probe = Probe(prefix, os.path.abspath(PROBE), xvfb.display)
        table = probe.ask("table")
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    for close in (probe and probe.close, prefix and prefix.close, xvfb and xvfb.close):
        if close:
            close()
    for fd in (device, device12):
        if fd is not None:
            os.close(fd)


def open_device():
    """A pseudo-terminal in raw mode: its master side, and the path of its slave side."""
    master, slave = os.openpty()
    tty.setraw(master)
    path = os.ttyname(slave)
    os.close(slave)
    return master, path


class WineWindow(unittest.TestCase):
    """One run of KORVEL.exe from a folder of its own, with a data folder as its current folder."""

    def start_program(self, library, opencom_result=1, env=None):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.data = os.path.join(folder.name, "data")
        os.makedirs(self.data)
        program = install(os.path.join(folder.name, "KORVEL"), PROGRAM, library)
        self.calls_path = os.path.join(folder.name, "calls.log")
        self.fonts_path = os.path.join(folder.name, "fonts.txt")
        self.program = prefix.start([program], display=xvfb.display, cwd=self.data, env={
            "KORVEL_CALL_LOG": windows_path(self.calls_path),
            "KORVEL_FONT_REPORT": windows_path(self.fonts_path),
            "KORVEL_OPENCOM_RESULT": str(opencom_result),
            **(env or {}),
        }, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, self.program)
        if not probe.ask(f"wait {SLOW}", SLOW + 10)["ok"]:
            raise HarnessError("KORVEL's window did not appear")
        self.controls = {c["name"]: c for c in probe.ask("layout")["controls"]}
        self.window = int(wait_until(self.x_window, SLOW, "the window on the X display"))
        time.sleep(0.3)  # the first paint and the focus settle

    def x_window(self):
        code, out = screen.xdotool("search", "--onlyvisible", "--name", "KORVEL")
        return out.split()[0] if code == 0 and out else None

    def click(self, name):
        x, y = self.controls[name]["centre"]
        code, out = screen.xdotool("mousemove", x, y, "click", "1")
        if code != 0:
            raise HarnessError(f"xdotool could not click {name}: {out}")

    def text(self, name):
        return probe.ask(f"text {name}")["text"]

    def wait_text(self, name, expected, timeout=SLOW):
        last = [None]

        def matches():
            last[0] = self.text(name)
            return last[0] == expected
        try:
            wait_until(matches, timeout, f"{name} to read {expected[:60]!r}", interval=0.2)
        except HarnessError as error:
            raise AssertionError(f"{error}; it reads {last[0][:200]!r}") from None

    def calls(self):
        if not os.path.exists(self.calls_path):
            return []
        with open(self.calls_path, encoding="ascii") as f:
            return f.read().splitlines()

    def tip_over(self, name):
        """Rests the mouse on control `name` until a tooltip shows; its text."""
        x, y = self.controls[name]["centre"]
        screen.xdotool("mousemove", x, y)
        shown = [None]

        def tip_shows():
            screen.xdotool("mousemove", x + 1, y)
            shown[0] = probe.ask("tip")["tip"]
            return shown[0] is not None
        wait_until(tip_shows, SLOW, f"the tooltip of {name}", interval=0.5)
        return shown[0]

    def open_port(self):
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")

    def wait_focus(self, name):
        wait_until(lambda: probe.ask("focus")["focus"] == name, SLOW, f"the focus in {name}",
                   interval=0.2)

    def assert_program_ends(self):
        try:
            code = self.program.wait(timeout=SLOW)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end") from None
        self.assertEqual(code, 0)


class LayoutTest(WineWindow):
    def test_every_control_as_the_table_says(self):
        self.start_program(CALL_LOG_LIBRARY)
        self.assertEqual(probe.ask("layout")["client"], [0, 0, 511, 433])
        self.check_layout(DPI)

    def test_twips_and_points_are_physical_at_150_percent(self):
        set_dpi(prefix, 144)
        self.addCleanup(set_dpi, prefix, DPI)
        self.start_program(CALL_LOG_LIBRARY)
        self.assertEqual(probe.ask("layout")["client"], [0, 0, 767, 650])
        self.check_layout(144)

    def check_layout(self, dpi):
        """The window and every control as the table says, in pixels at `dpi`."""
        window = probe.ask("layout")
        left, top, width, height = table["client"]
        self.assertEqual(window["title"], table["caption"])
        self.assertEqual(window["client"], [0, 0, pixels(width, dpi), pixels(height, dpi)])
        self.assertEqual(window["origin"], [pixels(left, dpi), pixels(top, dpi)])
        self.assertEqual(window["style"] & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW)

        for row in table["controls"]:
            with self.subTest(row["name"]):
                control = self.controls[row["name"]]
                kind = row["kind"]
                self.assertEqual(control["class"], CLASSES[kind])
                self.assertEqual(control["parent"], "Form1" if kind == FRAME else "Frame1")
                self.assertEqual(control["text"], row["text"])
                self.assertEqual(control["items"], row["items"])
                expected = [pixels(v, dpi) for v in row["rect"]]
                if kind == LABEL:
                    # A caption may grow to the right, into free space, so that its text fits.
                    self.assertEqual(control["rect"][:2] + control["rect"][3:],
                                     expected[:2] + expected[3:])
                    self.assertGreaterEqual(control["rect"][2], expected[2])
                    self.assertLessEqual(control["rect"][2], expected[2] + 8 * dpi // DPI)
                else:
                    self.assertEqual(control["rect"], expected)
                style = control["style"]
                self.assertEqual(bool(style & WS_TABSTOP), row["focus"])
                if kind == COMBO:
                    self.assertEqual(style & 0x3, CBS_DROPDOWN)
                    self.assertFalse(style & CBS_SORT)
                elif kind == BUTTON:
                    self.assertEqual(style & BS_TYPEMASK, BS_PUSHBUTTON, "never a default button")
                    self.assertEqual(style & (BS_MULTILINE | BS_CENTER), BS_MULTILINE | BS_CENTER)
                elif kind == LABEL:
                    self.assertEqual(style & SS_TYPEMASK, SS_LEFT)
                elif kind == SEND_PANE:
                    wanted = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL
                    self.assertEqual(style & wanted, wanted)
                    self.assertFalse(style & (WS_HSCROLL | ES_AUTOHSCROLL), "lines wrap")
                elif kind == RECEIVE_PANE:
                    self.assertEqual(style & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL)

        # Fonts and icons: the stand-in library reports them from inside the program when it is
        # called.
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")
        fonts = {}
        with open(self.fonts_path, encoding="utf-8") as f:
            icons, *rows = f.read().splitlines()
            self.assertEqual(icons, "icons\t1\t1", "the window has the program's icon")
            for line in rows:
                ident, face, height, weight, charset, italic, underline, strike = line.split("\t")
                fonts[int(ident)] = (face, int(height), int(weight), int(charset),
                                     int(italic), int(underline), int(strike))
        for index, row in enumerate(table["controls"]):
            if row["kind"] == FRAME:
                continue
            with self.subTest(font=row["name"]):
                face, height, weight, charset, italic, underline, strike = fonts[100 + index]
                self.assertEqual((weight, italic, underline, strike), (400, 0, 0, 0))
                if row["face"]:
                    self.assertEqual(face, row["face"])
                    self.assertEqual(height, -int(row["points"] * dpi / 72 + 0.5))
                    self.assertEqual(charset, 238)
                else:
                    self.assertTrue(face, "the window's default font")

    def test_a_large_system_font_draws_command5_smaller_rather_than_cut(self):
        # The message font, the window's default, at 18 pt (24 pixels at 96 dpi): "Smazat" alone
        # is then wider than Command5, which keeps the face but gets a size that fits.
        key = "HKCU\\Control Panel\\Desktop\\WindowMetrics"
        face = "Tahoma".encode("utf-16-le").ljust(64, b"\0")
        logfont = struct.pack("<lllll8B", -24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + face
        set_registry(prefix, key, "MessageFont", "REG_BINARY", logfont.hex())
        self.addCleanup(prefix.run, ["reg", "delete", key, "/v", "MessageFont", "/f"])
        self.start_program(CALL_LOG_LIBRARY)
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")
        with open(self.fonts_path, encoding="utf-8") as f:
            fonts = {int(line.split("\t")[0]): line.split("\t")[1:3]
                     for line in f.read().splitlines()[1:]}
        command5 = next(i for i, row in enumerate(table["controls"]) if row["name"] == "Command5")
        face, height = fonts[100 + command5]
        self.assertEqual(face, "Tahoma")
        self.assertLess(abs(int(height)), 24)
        self.assertGreater(abs(int(height)), 8)
        # A caption that fits keeps the table's font.
        command2 = next(i for i, row in enumerate(table["controls"]) if row["name"] == "Command2")
        self.assertEqual(fonts[100 + command2], ["Arial", str(-int(9 * DPI / 72 + 0.5))])
        self.click("Command3")
        self.assert_program_ends()

    def test_the_program_carries_the_project_version(self):
        with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"project\(korvel VERSION (\d+\.\d+\.\d+)", f.read()).group(1)
        self.assertEqual(probe.ask(f"version {windows_path(PROGRAM)}"),
                         {"file": version + ".0", "product": version})

    def test_focus_starts_in_the_send_pane_and_tab_follows_the_table(self):
        self.start_program(CALL_LOG_LIBRARY)
        self.assertEqual(probe.ask("focus")["focus"], "Text1")
        order = [row["name"] for row in sorted(table["controls"], key=lambda r: r["tab"])
                 if row["focus"]]
        seen = []
        screen.xdotool("windowfocus", self.window)
        for _ in order:
            screen.xdotool("key", "Tab")
            time.sleep(0.2)
            seen.append(probe.ask("focus")["focus"])
        self.assertEqual(seen, order[1:] + order[:1])
        # Escape in the send pane is no cancel button: the window stays, the port is not closed.
        screen.xdotool("key", "Escape")
        time.sleep(0.5)
        self.assertEqual(probe.ask("focus")["focus"], "Text1")
        self.assertIsNone(self.program.poll())
        self.assertEqual(self.calls(), [])


class ClosePathsTest(WineWindow):
    def test_each_close_path_runs_the_close_sequence_once(self):
        def quit_button():
            self.click("Command3")

        def close_box():
            screen.ask_to_close(self.window)

        for name, close in (("quit button", quit_button), ("close box", close_box)):
            with self.subTest(name):
                self.start_program(CALL_LOG_LIBRARY)
                self.click("Command1")
                self.wait_text("Label1", "COM OPEN")
                close()
                self.assert_program_ends()
                self.assertEqual(self.calls(), ["OPENCOM 1 1200 0 8 0 100 1", "DTR 1 0", "RTS 1 0",
                                                "CLOSECOM 1"])
                self.doCleanups()


class SettingTextsTest(WineWindow):
    def test_hostile_setting_texts_fail_without_a_library_call(self):
        self.start_program(CALL_LOG_LIBRARY)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        starting = {row["name"]: row["text"] for row in table["controls"]}
        # A field holds at most 30,000 typed or pasted characters (the system's limit); a longer
        # text set by a program takes Wine's edit field minutes to lay out, so the longest case
        # is a full field.
        cases = [
            ("a full field of digits for the baud rate", "Combo2", "9" * 30000),
            ("a character beyond the code page", "Combo1", "\U0001F600 COM1"),
            ("a digit of another script", "Combo1", "\u0661 COM1"),
            ("a buffer size beyond 16 bits", "Combo6", "40000"),
            ("a port beyond 32 bits", "Combo1", "4294967297 COM1"),
        ]
        opens = 0
        for what, name, text in cases:
            with self.subTest(what):
                path = os.path.join(folder.name, "text")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                self.assertTrue(probe.ask(f"set {name} {windows_path(path)}")["ok"])
                self.click("Command1")
                self.wait_text("Label1", "COM CHYBA")
                self.assertEqual(len([c for c in self.calls() if c.startswith("OPENCOM")]), opens)
                # Back to the starting text; a good open shows that the next case is a fresh one.
                with open(path, "w", encoding="utf-8") as f:
                    f.write(starting[name])
                probe.ask(f"set {name} {windows_path(path)}")
                self.click("Command1")
                self.wait_text("Label1", "COM OPEN")
                opens += 1


class FailedOpenTest(WineWindow):
    def test_label1_keeps_its_text_and_its_tooltip_says_why(self):
        self.start_program(LIBRARY)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "text")
        # Nothing in the prefix leads to COM3.
        with open(path, "w", encoding="utf-8") as f:
            f.write("3 COM3")
        self.assertTrue(probe.ask(f"set Combo1 {windows_path(path)}")["ok"])
        self.click("Command1")
        self.wait_text("Label1", "COM CHYBA")
        # Why, and then the ports there are, in the words of the port box's tooltip.
        tip = self.tip_over("Label1").split("\n")
        self.assertEqual(tip[:2], ["Zařízení neexistuje", "COM1 → COM1"], tip)
        self.assertIn("COM3 → (nic)", tip)


class PortNumberTest(WineWindow):
    """COM12, which Wine presents as a second pseudo-terminal: a number above the port box's 7,
    reached through RS232_COM1 as a user without administrator rights would set it."""

    def setUp(self):
        for fd in (device, device12):
            read_available(fd, 0.1)

    def test_rs232_com1_opens_com12(self):
        self.start_program(LIBRARY, env={"RS232_COM1": "COM12"})
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")
        self.click("Text1")
        screen.xdotool("key", "--delay", "50", "6", "5", "Return")
        self.assertEqual(read_exactly(device12, 1, SLOW, "the typed byte on COM12"), b"A")
        self.assertEqual(read_available(device, 0.5), b"", "nothing reaches COM1")
        # The port box says so; COM1, which no number opens now, is offered to a free one.
        tip = self.tip_over("Combo1").split("\n")
        self.assertEqual(tip[0], "COM1 → COM12", tip)
        self.assertRegex(tip[-1], r"^Další porty: COM1 \(nastavte RS232_COM[2-7]=COM1\)$")
        self.click("Command3")
        self.assert_program_ends()

    def test_a_setting_that_names_no_port_fails_and_says_so(self):
        self.start_program(LIBRARY, env={"RS232_COM1": "ttyUSB0"})
        self.click("Command1")
        self.wait_text("Label1", "COM CHYBA")
        tip = self.tip_over("Label1").split("\n")
        self.assertEqual(tip[:2], ["Zařízení neexistuje",
                                   "COM1 → RS232_COM1=ttyUSB0 neoznačuje žádný port"], tip)

    def test_the_port_box_tooltip_names_the_ports_wine_maps(self):
        self.start_program(LIBRARY)
        tip = self.tip_over("Combo1").split("\n")
        self.assertEqual(len(tip), 8, tip)
        self.assertEqual(tip[0], "COM1 → COM1", tip)
        # The first number that opens nothing here is offered (COM2, unless the machine has a
        # serial port of its own, which Wine maps to the first number left).
        self.assertRegex(tip[7], r"^Další porty: COM12 \(nastavte RS232_COM[2-7]=COM12\)$")
        self.assertEqual(self.text("Combo1"), "1 COM1", "the box's own text stays")

    def test_a_foreign_library_gives_the_port_box_no_tooltip(self):
        self.start_program(CALL_LOG_LIBRARY)
        x, y = self.controls["Combo1"]["centre"]
        for step in range(6):
            screen.xdotool("mousemove", x + step % 2, y)
            time.sleep(0.5)
            self.assertIsNone(probe.ask("tip")["tip"])


class SerialPortTest(WineWindow):
    """Our RS232.dll with COM1 on the pseudo-terminal. A pseudo-terminal has no modem lines, so
    DTR and RTS fail there; the window carries on without a word."""

    def setUp(self):
        read_available(device, 0.1)  # whatever an earlier test left

    def test_send_receive_save_clear_and_quit(self):
        self.start_program(LIBRARY)
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")

        self.click("Text1")
        screen.xdotool("key", "--delay", "50", "6", "5", "Return")
        self.assertEqual(read_exactly(device, 1, SLOW, "the typed byte"), b"A")
        self.assertEqual(read_available(device, 0.5), b"", "one byte for one Enter")
        self.assertEqual(self.text("Text1"), "65\r\n")

        sent = bytes(range(256)) + b"first line\r\nLF only\nCR only\rlast"
        os.write(device, sent)
        self.wait_text("Text4", pane_text(displayed(sent)))
        self.click("Command6")
        path = os.path.join(self.data, "DATA.TXT")
        wait_until(lambda: os.path.exists(path), SLOW, "DATA.TXT")
        with open(path, "rb") as f:
            self.assertEqual(capture_records(f.read()), [displayed(sent)])

        self.click("Command4")
        self.wait_text("Text4", " ")
        self.click("Command2")
        self.wait_text("Text1", "")
        self.click("Text1")
        screen.xdotool("key", "--delay", "50", "7")
        self.wait_text("Text1", "7")
        self.click("Command5")
        self.wait_text("Text1", " ")
        self.wait_text("Text4", " ")
        self.assertEqual(read_available(device, 0.5), b"", "no clear sends anything")
        self.assertEqual(probe.ask("windows")["titles"], [table["caption"]], "no message box")

        self.click("Command3")
        self.assert_program_ends()

    def test_ten_megabytes_shown_while_the_window_answers(self):
        self.start_program(LIBRARY)
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")
        line = b"0123456789 abcdefghijklmnopqrstuvwxyz\r\n"
        sent = line * (10 * (1 << 20) // len(line))
        writer = threading.Thread(target=os.write, args=(device, sent), daemon=True)
        os.set_blocking(device, True)
        self.addCleanup(os.set_blocking, device, False)
        started = time.monotonic()
        writer.start()
        expected = len(displayed(sent))
        longest = 0.0
        length = 0
        deadline = time.monotonic() + 600
        while length < expected and time.monotonic() < deadline:
            answer = probe.ask("ping 5")
            self.assertTrue(answer["ok"], "the window answers while the stream comes in")
            longest = max(longest, answer["longest"])
            length = probe.ask("length Text4")["length"]
        seconds = time.monotonic() - started
        writer.join(30)
        self.assertEqual(length, expected)
        print(f"\n10 MB under Wine: shown in {seconds:.1f} s, longest ping {longest:.1f} ms",
              flush=True)
        self.click("Command6")
        path = os.path.join(self.data, "DATA.TXT")
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > expected, SLOW,
                   "DATA.TXT")
        with open(path, "rb") as f:
            self.assertEqual(capture_records(f.read()), [displayed(sent)])
        self.click("Command3")
        self.assert_program_ends()


class ReceivePaneTest(WineWindow):
    def setUp(self):
        read_available(device, 0.1)

    def receive_lines(self, count):
        """The device sends `count` more lines; returns the pane's first visible line after them."""
        before = probe.ask("lines Text4")["count"]
        os.write(device, b"".join(b"line %d\r" % (before + i) for i in range(count)))
        wait_until(lambda: probe.ask("lines Text4")["count"] == before + count, SLOW,
                   f"{count} more lines in the pane")
        time.sleep(0.3)  # the tick that showed them has ended
        return probe.ask("lines Text4")["first"]

    def test_follows_new_text_unless_scrolled_up_or_selected_and_copies_unicode(self):
        self.start_program(LIBRARY)
        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")
        os.write(device, b"a\tb\x00c\x8a\xe8\r")
        wait_until(lambda: probe.ask("lines Text4")["count"] == 2, SLOW, "the first line")
        first = self.receive_lines(300)
        self.assertGreater(first, 250, "the view followed the text to its end")
        self.assertEqual(self.receive_lines(10), first + 10, "at the end it follows")

        self.click("Text4")
        screen.xdotool("key", "ctrl+a", "ctrl+c")
        copied = probe.ask("clipboard")["text"]
        self.assertEqual(copied, self.text("Text4"))
        self.assertTrue(copied.startswith("a\tb\u2400c\u0160\u010d\r\nline 2\r\n"), copied[:40])
        self.assertEqual(self.receive_lines(10), first + 10, "a selection holds the view")

        screen.xdotool("key", "ctrl+End")  # drops the selection and goes to the end
        time.sleep(0.3)
        self.assertEqual(self.receive_lines(10), first + 30, "back at the end it follows again")

        x, y = self.controls["Text4"]["centre"]
        screen.xdotool("mousemove", x, y, "click", "4")  # the wheel, up
        time.sleep(0.3)
        scrolled = probe.ask("lines Text4")["first"]
        self.assertLess(scrolled, first + 30)
        self.assertEqual(self.receive_lines(10), scrolled, "scrolled up, the view stays")
        self.click("Command3")
        self.assert_program_ends()


ROLE_SYSTEM_TEXT = 0x2A
STATE_SYSTEM_READONLY, STATE_SYSTEM_FOCUSABLE = 0x40, 0x100000


class AccessibilityTest(WineWindow):
    """What a screen reader reads through MSAA, asked from another process as a reader asks."""

    def setUp(self):
        read_available(device, 0.1)

    def test_a_reader_reads_the_names_the_pane_as_text_and_a_bounded_number_of_changes(self):
        self.start_program(LIBRARY)
        self.assertEqual(probe.ask("accessible Form1")["name"], "KORVEL")
        for name, expected in (("Combo1", "Port"), ("Combo2", "Přenosová rychlost"),
                               ("Combo3", "Parita"), ("Combo4", "Datové bity"),
                               ("Combo5", "Stop bity"),
                               ("Combo6", "Velikost vyrovnávací paměti")):
            # The rest is the system's own (Wine tells a combo box as a plain client).
            self.assertEqual(probe.ask(f"accessible {name}")["name"], expected)
        self.assertEqual(probe.ask("accessible Text1")["name"], "Zápis do PICAXE")

        self.click("Command1")
        self.wait_text("Label1", "COM OPEN")
        os.write(device, b"teplota \xe8idlo 1\r")
        self.wait_text("Text4", "teplota čidlo 1\r\n")
        pane = probe.ask("accessible Text4")
        self.assertEqual(pane["role"], ROLE_SYSTEM_TEXT)
        self.assertEqual(pane["name"], "Čtení z PICAXE")
        self.assertEqual(pane["state"] & (STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE),
                         STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE)
        self.assertEqual(pane["value"], "teplota čidlo 1\r\n")

        # A flood of 10,000 lines raises a value change at most once a tick (0.1 s), not once
        # a line.
        lines = b"".join(b"line %d\r" % i for i in range(10000))
        writer = threading.Thread(target=os.write, args=(device, lines))
        writer.start()
        seconds = 4
        count = probe.ask(f"valuechanges Text4 {seconds}", SLOW)["count"]
        writer.join()
        self.assertGreaterEqual(count, 1)
        self.assertLessEqual(count, seconds * 10 + 2)
        self.wait_text_ends("Text4", "line 9999\r\n")
        self.assertTrue(probe.ask("accessible Text4")["value"].endswith("line 9999\r\n"))
        self.click("Command3")
        self.assert_program_ends()

    def wait_text_ends(self, name, end):
        wait_until(lambda: probe.ask(f"length {name}")["length"] > 0 and
                   self.text(name).endswith(end), SLOW, f"{name} to end with {end!r}",
                   interval=0.5)


class CaptureErrorTest(WineWindow):
    def test_a_failed_save_says_why_in_czech(self):
        self.start_program(CALL_LOG_LIBRARY)
        os.mkdir(os.path.join(self.data, "DATA.TXT"))  # a folder cannot be appended to
        self.click("Command6")
        box = wait_until(lambda: (lambda b: b if b["title"] else None)(probe.ask("box")), SLOW,
                         "the message box")
        self.assertEqual(box["title"], "Uložení se nezdařilo")
        message = " ".join(box["texts"])
        self.assertIn("Soubor DATA.TXT nelze otevřít: ", message)
        reason = message.split("nelze otevřít: ", 1)[1].strip()
        self.assertTrue(reason, "the system's reason follows")
        self.wait_focus("Command6")  # back where it was before the box
        self.click("Command3")
        self.assert_program_ends()


class DrainTest(WineWindow):
    def test_one_tick_drains_in_slices_to_the_end(self):
        # The stand-in stops Timer1 at the first read after the open and serves these bytes from
        # there on: far more than one tick's time budget takes.
        total = 40 * 200000
        self.start_program(CALL_LOG_LIBRARY, env={"KORVEL_ONE_TICK_BYTES": str(total)})
        self.open_port()
        length = 0
        deadline = time.monotonic() + SLOW
        while length < total and time.monotonic() < deadline:
            self.assertTrue(probe.ask("ping 5")["ok"], "the window answers between slices")
            length = probe.ask("length Text4")["length"]
        self.assertEqual(length, total, "the slices after the one tick took every byte")
        self.click("Command3")
        self.assert_program_ends()


class FocusTest(WineWindow):
    def test_typing_after_the_window_is_activated_again_reaches_the_device(self):
        self.start_program(CALL_LOG_LIBRARY)
        self.open_port()
        self.click("Text1")
        self.wait_focus("Text1")
        for round, (name, leave, come_back) in enumerate(
                (("another window", "away", "back"), ("minimised", "minimize", "restore")), 1):
            with self.subTest(name):
                self.assertTrue(probe.ask(leave)["ok"])
                time.sleep(0.5)
                self.assertTrue(probe.ask(come_back)["ok"])
                self.wait_focus("Text1")
                # No click: the keys go to whichever control the window gave the focus.
                screen.xdotool("windowfocus", self.window)
                screen.xdotool("key", "--delay", "50", "6", "5", "Return")
                wait_until(lambda: self.calls().count("SENDBYTE 1 65") == round, SLOW,
                           "the typed byte to reach the library")
        self.click("Command3")
        self.assert_program_ends()


class EndSessionTest(WineWindow):
    """A logoff or shutdown (Wine's wineboot --end-session) closes the port as the close box
    does."""

    def end_session(self):
        result = prefix.run(["wineboot", "--end-session"], timeout=SLOW)
        self.assertEqual(result.returncode, 0, result.stderr[-500:])

    def test_the_end_of_the_session_runs_the_close_sequence_once(self):
        self.start_program(CALL_LOG_LIBRARY)
        self.open_port()
        self.end_session()
        self.assert_program_ends()
        self.assertEqual(self.calls(), ["OPENCOM 1 1200 0 8 0 100 1", "DTR 1 0", "RTS 1 0",
                                        "CLOSECOM 1"])

    def test_the_port_gets_its_own_settings_back(self):
        # The device's own line, which the open changes to 1200 8N1.
        slave = os.open(device_path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, slave)
        own = termios.tcgetattr(slave)
        own[4] = own[5] = termios.B9600
        own[2] = (own[2] & ~termios.CSIZE) | termios.CS7 | termios.PARENB | termios.CSTOPB
        termios.tcsetattr(slave, termios.TCSANOW, own)

        def line():
            attrs = termios.tcgetattr(slave)
            cflag = attrs[2]
            return attrs[5], cflag & termios.CSIZE, cflag & (termios.PARENB | termios.CSTOPB)
        before = line()
        self.start_program(LIBRARY)
        self.open_port()
        self.assertEqual(line()[:2], (termios.B1200, termios.CS8))
        self.end_session()
        self.assert_program_ends()
        self.assertEqual(line(), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
