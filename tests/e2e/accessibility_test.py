"""The built program as a screen reader sees it on Linux: its window on a private Xvfb, read over
the desktop's accessibility bus (AT-SPI, what Orca reads) with pyatspi. Run inside a D-Bus session
of its own (dbus-run-session), which starts the accessibility bus when it is first asked for;
QT_LINUX_ACCESSIBILITY_ALWAYS_ON switches the program's bridge on without a reader running."""

import os
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402

from e2e_support import COMMAND1, HarnessError, wait_until  # noqa: E402
from window_test import WindowSession  # noqa: E402

SLOW = 60
# pyatspi's Text calls the by-boundary form that AT-SPI keeps for readers such as Orca.
warnings.filterwarnings("ignore", category=DeprecationWarning)

# Each control of the window with the role a reader is told and the name it announces.
CONTROLS = [
    (pyatspi.ROLE_COMBO_BOX, "Port"),
    (pyatspi.ROLE_COMBO_BOX, "Přenosová rychlost"),
    (pyatspi.ROLE_COMBO_BOX, "Parita"),
    (pyatspi.ROLE_COMBO_BOX, "Datové bity"),
    (pyatspi.ROLE_COMBO_BOX, "Stop bity"),
    (pyatspi.ROLE_COMBO_BOX, "Velikost vyrovnávací paměti"),
    (pyatspi.ROLE_TEXT, "Zápis do PICAXE"),
    (pyatspi.ROLE_TEXT, "Čtení z PICAXE"),
    (pyatspi.ROLE_PUSH_BUTTON, "Otevřít COM"),
    (pyatspi.ROLE_PUSH_BUTTON, "ULOŽIT ČTENÍ Z PICAXE"),
    (pyatspi.ROLE_PUSH_BUTTON, "Smazat vše"),
    (pyatspi.ROLE_PUSH_BUTTON, "Smazat zápis"),
    (pyatspi.ROLE_PUSH_BUTTON, "Smazat čtení"),
    (pyatspi.ROLE_PUSH_BUTTON, "Ukončit program"),
    (pyatspi.ROLE_LABEL, "Zápis do PICAXE"),
    (pyatspi.ROLE_LABEL, "Čtení z PICAXE"),
]


def labels_of(node):
    return [r.getTarget(0).name for r in node.getRelationSet()
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]


def announced(node):
    """What a reader calls a control: the label linked to it (labelled-by) where it has one, as
    Orca does, else its own name."""
    labels = labels_of(node)
    return labels[0] if labels else node.name


def descendants(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    for i in range(node.childCount):
        yield from descendants(node.getChildAtIndex(i), depth + 1)


class Events:
    """AT-SPI events of some kinds, gathered while the GLib main loop is pumped."""

    def __init__(self, *kinds):
        self.seen = []
        self._kinds = kinds
        for kind in kinds:
            pyatspi.Registry.registerEventListener(self._heard, kind)

    def _heard(self, event):
        self.seen.append(event)

    def close(self):
        for kind in self._kinds:
            pyatspi.Registry.deregisterEventListener(self._heard, kind)

    def wait_for(self, matches, what, timeout=SLOW):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            found = [e for e in self.seen if matches(e)]
            if found:
                return found[0]
            time.sleep(0.02)
        heard = [(e.type, e.detail1, e.detail2, str(e.any_data)[:60]) for e in self.seen]
        raise AssertionError(f"no event: {what}; heard {heard[-10:]}")


class AccessibilityTest(WindowSession):
    slow = SLOW

    def find_application(self):
        def find():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == self.program.pid:
                        return app
                except GLib.Error:
                    continue
            return None

        return wait_until(find, SLOW, "the program on the accessibility bus", interval=0.2)

    def test_a_reader_finds_every_control_and_hears_received_lines(self):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        slave_path = os.ttyname(slave)
        os.close(slave)
        self.start_program(slave_path, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_ACCESSIBILITY="1")
        app = self.find_application()
        frames = [n for n in descendants(app) if n.getRole() == pyatspi.ROLE_FRAME]
        self.assertEqual([f.name for f in frames], ["KORVEL"])

        nodes = list(descendants(frames[0]))
        shown = [n for n in nodes if n.getState().contains(pyatspi.STATE_SHOWING)]
        found = [(n.getRole(), announced(n)) for n in shown]
        for role, name in CONTROLS:
            self.assertIn((role, name), found)
        # Nothing a reader lands on is nameless.
        for node in shown:
            if node.getState().contains(pyatspi.STATE_FOCUSABLE) or node.getRole() in (
                    pyatspi.ROLE_LABEL, pyatspi.ROLE_PUSH_BUTTON):
                self.assertTrue(announced(node), f"a nameless {node.getRoleName()}")

        pane = next(n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and
                    n.name == "Čtení z PICAXE")
        states = pane.getState()
        self.assertTrue(states.contains(pyatspi.STATE_MULTI_LINE))
        self.assertTrue(states.contains(pyatspi.STATE_FOCUSABLE))
        self.assertFalse(states.contains(pyatspi.STATE_EDITABLE))
        self.assertEqual(labels_of(pane), ["Čtení z PICAXE"])
        text = pane.queryText()

        # Open the port and let the device send a line with a Czech letter (Windows-1250).
        self.click(COMMAND1)
        os.write(master, b"teplota 21 \xb0C, \xe8idlo 1\r")
        expected = "teplota 21 °C, čidlo 1\r\n"
        wait_until(lambda: text.getText(0, -1) == expected, SLOW, "the received line as text")
        self.assertEqual(text.characterCount, len(expected))
        self.assertEqual(text.getTextAtOffset(3, pyatspi.TEXT_BOUNDARY_LINE_START),
                         (expected, 0, len(expected)))
        self.assertEqual(text.getTextAtOffset(16, pyatspi.TEXT_BOUNDARY_WORD_START)[0], "čidlo")

        # With the pane focused, a new line is heard as it arrives, and the caret is told.
        events = Events("object:text-changed:insert", "object:text-changed:delete",
                        "object:text-caret-moved", "object:state-changed:focused")
        self.addCleanup(events.close)
        pane.queryComponent().grabFocus()
        events.wait_for(lambda e: e.type == "object:state-changed:focused" and e.detail1 == 1
                        and e.source.name == "Čtení z PICAXE", "the pane focused")
        os.write(master, b"druh\xe1 \xf8\xe1dka\r")
        inserted = events.wait_for(
            lambda e: e.type == "object:text-changed:insert" and "druhá řádka" in str(e.any_data),
            "text inserted with the new line")
        self.assertEqual(inserted.detail1, len(expected))
        self.assertEqual(inserted.source.name, "Čtení z PICAXE")
        text.setCaretOffset(5)
        events.wait_for(lambda e: e.type == "object:text-caret-moved" and e.detail1 == 5,
                        "the caret moved")
        self.assertEqual(text.caretOffset, 5)
        text.setSelection(0, 0, 7)
        self.assertEqual(text.getSelection(0)[:2], (0, 7))

        # Clearing the pane is told as the text removed, and the blank it starts over with as
        # inserted.
        clear = next(n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                     n.name == "Smazat čtení")
        clear.queryAction().doAction(0)
        removed = events.wait_for(
            lambda e: e.type == "object:text-changed:delete" and e.detail1 == 0,
            "text removed on clearing")
        self.assertTrue(str(removed.any_data).startswith(expected + "druhá řádka\r\n"))
        events.wait_for(lambda e: e.type == "object:text-changed:insert" and e.detail1 == 0
                        and str(e.any_data) == " ", "the blank inserted")
        self.assertEqual(text.getText(0, -1), " ")


if __name__ == "__main__":
    try:
        unittest.main()
    except HarnessError as error:
        raise SystemExit(str(error)) from None
