#!/usr/bin/python3
"""rowmark as a screen reader meets it: pyatspi on a private accessibility bus under Xvfb.

Run as `atspi_e2e_test.py ROWMARK`. The outer run starts an Xvfb and a temporary home for every
settings and runtime folder, then runs itself again inside `dbus-run-session`, where the bus
launcher from at-spi2-core runs and the tests drive the real binary with XTest (xdotool).
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # the helpers beside this file leave no __pycache__ in the sources
import session
from session import (INNER, Rowmark, faulty_program, find_app, kill_registry, registry_children, set_status,
                     wait_for, xdotool)

LAUNCHER = None


def outer(rowmark):
    return session.outer(__file__, rowmark, "rowmark-atspi-", sys.argv[2:])


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def start_launcher():
    global LAUNCHER
    LAUNCHER = session.start_launcher()


def display_address():
    """The accessibility bus's address as the launcher published it on the root window."""
    out = subprocess.check_output(["xprop", "-root", "AT_SPI_BUS"]).decode()
    return out[out.find('"') + 1:out.rfind('"')]


def mapped_libraries(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split()[-1] for line in maps if "/" in line}


class Recorder:
    KINDS = ("object:state-changed:focused", "object:state-changed:selected", "object:active-descendant-changed",
             "object:selection-changed", "object:property-change:accessible-name", "window:activate")

    def __init__(self, kinds=KINDS):
        import pyatspi
        self.kinds = kinds
        self.events = []
        self.callback = lambda e: self.events.append(e)
        pyatspi.Registry.registerEventListener(self.callback, *self.kinds)

    def close(self):
        import pyatspi
        pyatspi.Registry.deregisterEventListener(self.callback, *self.kinds)

    def take_events(self, until, timeout=5.0):
        """Waits until `until(events)` holds; returns the events as they came."""
        wait_for(lambda: until(self.events), timeout)
        out, self.events = self.events, []
        return out

    def take(self, until, timeout=5.0):
        """Waits until `until(events)` holds; returns the events as (type, detail1, source index)."""
        return [(e.type, e.detail1, e.source.getIndexInParent()) for e in self.take_events(until, timeout)]


class AccessibleRowmark(unittest.TestCase):
    """Each case on a rowmark of its own, heard from its start."""

    def setUp(self):
        import pyatspi
        self.pyatspi = pyatspi
        set_status(True)
        self.recorder = Recorder()
        self.addCleanup(self.recorder.close)
        self.rowmark = Rowmark()
        self.addCleanup(self.rowmark.stop)
        self.app = wait_for(lambda: find_app(self.rowmark.proc.pid))
        if self.app is None:
            raise AssertionError("rowmark is not on the accessibility bus")
        self.frame = self.app.getChildAtIndex(0)
        self.table = self.frame.getChildAtIndex(0)
        # Until the start-up's announcement is in: what a case does comes after it.
        self.heard_at_start = self.recorder.take(
            lambda ev: any(e.type == "object:active-descendant-changed" for e in ev))

    def cell(self, row, col):
        return self.table.queryTable().getAccessibleAt(row, col)

    def states(self, acc):
        return acc.getState()

    def assertFocusedCell(self, row, col):
        st = self.pyatspi
        cell = self.cell(row, col)
        self.assertTrue(self.states(cell).contains(st.STATE_FOCUSED), (row, col))

    def test_a_screen_reader_already_running_hears_the_window_and_the_current_cell(self):
        events = self.heard_at_start
        self.assertIn(("window:activate", 0, 0), events)
        self.assertIn(("object:state-changed:focused", 1, 5), events)
        # Heard through the bridge's module, loaded after the first frame.
        libraries = mapped_libraries(self.rowmark.proc.pid)
        self.assertTrue(any(lib.endswith("/rowmark-atspi.so") for lib in libraries), libraries)

    def test_application_frame_table_headers_and_texts(self):
        st = self.pyatspi
        self.assertEqual(self.app.getRole(), st.ROLE_APPLICATION)
        self.assertEqual(self.app.name, "rowmark")
        self.assertEqual(self.app.get_toolkit_name(), "rowmark")
        self.assertEqual(self.app.get_toolkit_version(), "1.0.0")
        self.assertEqual(self.frame.getRole(), st.ROLE_FRAME)
        self.assertEqual(self.frame.name, "Form1")
        frame_states = self.states(self.frame)
        for s in (st.STATE_ACTIVE, st.STATE_SHOWING, st.STATE_VISIBLE, st.STATE_ENABLED):
            self.assertTrue(frame_states.contains(s), s)
        self.assertEqual(tuple(self.frame.queryComponent().getExtents(st.DESKTOP_COORDS)), (391, 216, 521, 343))
        self.assertEqual(self.table.getRole(), st.ROLE_TABLE)
        table = self.table.queryTable()
        self.assertEqual((table.nRows, table.nColumns), (19, 5))
        for c in range(5):
            header = table.getColumnHeader(c)
            self.assertEqual(header.getRole(), st.ROLE_TABLE_COLUMN_HEADER)
        self.assertEqual(self.cell(0, 1).name, "ABC")
        self.assertEqual(self.cell(0, 1).getRole(), st.ROLE_TABLE_CELL)
        self.assertEqual(self.cell(0, 0).name, "")
        x, y, w, h = self.cell(0, 1).queryComponent().getExtents(st.DESKTOP_COORDS)
        self.assertEqual((x, w), (391 + 56 + 2 + 100, 100))
        cell = self.cell(3, 2).queryTableCell()
        self.assertEqual(tuple(cell.position)[1:], (3, 2))
        self.assertEqual(table.getIndexAt(3, 2), 22)
        self.assertEqual((table.getRowAtIndex(22), table.getColumnAtIndex(22)), (3, 2))

    def test_the_focus_sits_on_the_current_cell(self):
        st = self.pyatspi
        self.assertTrue(self.states(self.table).contains(st.STATE_FOCUSED))
        self.assertTrue(self.states(self.table).contains(st.STATE_MANAGES_DESCENDANTS))
        self.assertFocusedCell(0, 0)

    def test_keys_and_a_click_move_the_focus_and_flip_marks(self):
        st = self.pyatspi
        table = self.table.queryTable()

        def settled(events):
            return any(e.type == "object:active-descendant-changed" for e in events)

        xdotool("key", "Down")
        events = self.recorder.take(settled)
        # Table children: five headers first, so data row r, column c is index 5 * (r + 1) + c.
        expected = [("object:state-changed:selected", 1, 10 + c) for c in range(5)]
        expected += [("object:selection-changed", 0, 0), ("object:property-change:accessible-name", 0, 14),
                     ("object:state-changed:focused", 0, 5), ("object:state-changed:focused", 1, 10),
                     ("object:active-descendant-changed", 10, 0)]
        self.assertEqual(events, expected)
        self.assertFocusedCell(1, 0)
        self.assertTrue(self.states(self.cell(1, 3)).contains(st.STATE_SELECTED))
        self.assertEqual(self.cell(1, 4).name, "1")
        self.assertEqual(list(table.getSelectedRows()), [1])

        xdotool("key", "End")
        self.recorder.take(settled)
        self.assertFocusedCell(18, 0)
        self.assertTrue(table.isRowSelected(18))
        xdotool("key", "Home")
        self.recorder.take(settled)
        self.assertFocusedCell(0, 0)
        self.assertEqual(list(table.getSelectedRows()), [0, 1, 18])

        x, y, w, h = self.cell(4, 1).queryComponent().getExtents(st.DESKTOP_COORDS)
        xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")
        self.recorder.take(lambda ev: settled(ev) and any(e.type == "object:selection-changed" for e in ev))
        self.assertFocusedCell(4, 1)
        self.assertTrue(table.isRowSelected(4))
        # Again on the current row, once the double-click time is over: the mark goes, and so does
        # SELECTED, with its events.
        time.sleep(0.6)
        xdotool("click", "1")
        events = self.recorder.take(lambda ev: any(e.type == "object:selection-changed" for e in ev))
        self.assertIn(("object:state-changed:selected", 0, 25), events)
        self.assertFalse(table.isRowSelected(4))
        self.assertFalse(self.states(self.cell(4, 0)).contains(st.STATE_SELECTED))

    def test_the_click_action_flips_a_mark(self):
        st = self.pyatspi
        cell = self.cell(9, 2)
        action = cell.queryAction()
        self.assertEqual(action.nActions, 1)
        self.assertEqual(action.getName(0), "click")
        self.assertTrue(action.doAction(0))
        self.recorder.take(lambda ev: any(e.type == "object:active-descendant-changed" for e in ev))
        self.assertTrue(self.table.queryTable().isRowSelected(9))
        self.assertTrue(self.states(cell).contains(st.STATE_SELECTED))
        self.assertFocusedCell(9, 2)
        self.assertEqual(self.cell(9, 4).name, "1")

    def test_ctrl_c_still_copies(self):
        xdotool("key", "Down")
        self.recorder.take(lambda ev: any(e.type == "object:active-descendant-changed" for e in ev))
        xdotool("key", "ctrl+c")
        text = wait_for(lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                               timeout=5).stdout)
        self.assertEqual(text, b"\t\t\t\t1\r\n")


class ErrorBox(unittest.TestCase):
    """The box a click opens in rowmark_faulty, found and worked as a screen reader does."""

    TEXT = "Row mark failed.\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program."

    def setUp(self):
        import pyatspi
        self.pyatspi = pyatspi
        set_status(True)
        self.recorder = Recorder()
        self.addCleanup(self.recorder.close)
        self.rowmark = Rowmark(faulty_program())
        self.addCleanup(self.rowmark.stop)
        self.app = wait_for(lambda: find_app(self.rowmark.proc.pid))
        if self.app is None:
            raise AssertionError("rowmark_faulty is not on the accessibility bus")
        self.recorder.take(lambda ev: any(e.type == "object:active-descendant-changed" for e in ev))
        self.windows = Recorder(("object:children-changed", "window:create", "window:destroy", "window:activate",
                                 "window:deactivate"))
        self.addCleanup(self.windows.close)
        cell = self.app.getChildAtIndex(0).getChildAtIndex(0).queryTable().getAccessibleAt(2, 1)
        x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        xdotool("mousemove", x + w // 2, y + h // 2, "click", "1")
        self.alert = wait_for(lambda: self.app.childCount == 2 and self.app.getChildAtIndex(1))
        if not self.alert:
            raise AssertionError("no second window came")

    def focused(self):
        return [c.name for c in self.alert if c.getState().contains(self.pyatspi.STATE_FOCUSED)]

    def test_an_alert_named_by_its_caption_holds_its_text_and_two_buttons(self):
        st = self.pyatspi
        self.assertEqual(self.alert.getRole(), st.ROLE_ALERT)
        self.assertEqual(self.alert.name, "rowmark_faulty")
        self.assertEqual(self.alert.description, self.TEXT)
        self.assertTrue(wait_for(lambda: self.alert.getState().contains(st.STATE_ACTIVE)))
        for s in (st.STATE_SHOWING, st.STATE_VISIBLE, st.STATE_MODAL):
            self.assertTrue(self.alert.getState().contains(s), s)
        self.assertEqual([(c.getRole(), c.name) for c in self.alert],
                         [(st.ROLE_LABEL, self.TEXT), (st.ROLE_PUSH_BUTTON, "OK"), (st.ROLE_PUSH_BUTTON, "Abort")])
        label, ok, abort = list(self.alert)
        text = label.queryText()
        self.assertEqual(text.characterCount, len(self.TEXT))
        self.assertEqual(text.getText(0, -1), self.TEXT)
        self.assertEqual(text.getTextAtOffset(4, st.TEXT_BOUNDARY_WORD_START), ("mark ", 4, 9))
        self.assertEqual(text.getTextAtOffset(20, st.TEXT_BOUNDARY_LINE_START),
                         ("Press OK to ignore and risk data corruption.\n", 18, 63))
        for button, name, key in ((ok, "OK", "<Alt>o"), (abort, "Abort", "")):
            action = button.queryAction()
            self.assertEqual((action.nActions, action.getName(0), action.getKeyBinding(0)), (1, "click", key))
            self.assertEqual(button.queryText().getText(0, -1), name)
            bx, by, bw, bh = button.queryComponent().getExtents(st.DESKTOP_COORDS)
            cx, cy, cw, ch = button.queryText().getCharacterExtents(0, st.DESKTOP_COORDS)
            self.assertTrue(bx <= cx and cx + cw <= bx + bw and by <= cy and cy + ch <= by + bh)
        self.assertEqual(self.focused(), ["OK"])

    def test_tab_moves_the_focus_and_the_ok_action_continues(self):
        self.recorder.take(lambda ev: any(e.type == "object:state-changed:focused" and e.detail1 for e in ev))
        xdotool("key", "Tab")
        events = self.recorder.take(lambda ev: any(e.type == "object:state-changed:focused" and e.detail1 for e in ev))
        self.assertEqual(events, [("object:state-changed:focused", 0, 1), ("object:state-changed:focused", 1, 2)])
        self.assertEqual(self.focused(), ["Abort"])
        xdotool("key", "shift+Tab")
        self.assertTrue(wait_for(lambda: self.focused() == ["OK"]))
        self.assertTrue(self.alert[1].queryAction().doAction(0))
        self.assertTrue(wait_for(lambda: self.app.childCount == 1))
        # Back in the main window, on the cell clicked, which the failed click left unmarked.
        events = self.recorder.take(lambda ev: any(e.type == "object:active-descendant-changed" for e in ev))
        self.assertIn(("window:activate", 0, 0), events)
        table = self.app.getChildAtIndex(0).getChildAtIndex(0).queryTable()
        self.assertTrue(table.getAccessibleAt(2, 1).getState().contains(self.pyatspi.STATE_FOCUSED))
        self.assertEqual(table.getAccessibleAt(2, 4).name, "")
        self.assertIsNone(self.rowmark.proc.poll())

    def test_a_client_hears_the_box_come_as_a_new_window_and_go(self):
        st = self.pyatspi
        events = self.windows.take_events(lambda ev: any(e.type == "window:activate" for e in ev))
        self.assertEqual([e.type for e in events],
                         ["object:children-changed:add", "window:create", "window:deactivate", "window:activate"])
        added = events[0]
        self.assertEqual(added.source.getRole(), st.ROLE_APPLICATION)
        self.assertEqual(added.detail1, 1)
        self.assertEqual((added.any_data.getRole(), added.any_data.name), (st.ROLE_ALERT, "rowmark_faulty"))
        self.assertEqual(events[1].source.getRole(), st.ROLE_ALERT)
        self.assertEqual(events[3].source.getRole(), st.ROLE_ALERT)

        self.assertTrue(self.alert[1].queryAction().doAction(0))
        events = self.windows.take_events(lambda ev: any(e.type == "window:activate" for e in ev))
        self.assertEqual([e.type for e in events],
                         ["object:children-changed:remove", "window:deactivate", "window:destroy", "window:activate"])
        self.assertEqual(events[0].source.getRole(), st.ROLE_APPLICATION)
        self.assertEqual(events[0].detail1, 1)
        self.assertEqual(events[3].source.getRole(), st.ROLE_FRAME)
        self.assertEqual(self.app.childCount, 1)

    def test_the_abort_action_ends_the_program_with_code_0(self):
        self.assertTrue(self.alert[2].queryAction().doAction(0))
        code = self.rowmark.proc.wait(timeout=5)
        self.assertEqual(code, 0, self.rowmark.proc.stderr.read() if self.rowmark.proc.stderr else "")


class WithoutAccessibility(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import pyatspi
        cls.pyatspi = pyatspi
    def check_absent(self, rowmark, library_expected):
        time.sleep(1.0)
        self.assertIsNone(find_app(rowmark.proc.pid))
        libraries = mapped_libraries(rowmark.proc.pid)
        self.assertEqual(any("libsystemd.so" in lib for lib in libraries), library_expected, libraries)
        return libraries

    def test_no_at_bridge_registers_nothing_and_loads_no_bus_library(self):
        set_status(True)
        rowmark = Rowmark(NO_AT_BRIDGE="1")
        try:
            libraries = self.check_absent(rowmark, False)
            self.assertFalse(any(lib.endswith("/rowmark-atspi.so") for lib in libraries), libraries)
        finally:
            self.assertEqual(rowmark.stop(), "")

    def test_no_session_bus_nor_address_on_the_display_loads_no_bus_library(self):
        address = display_address()
        self.assertTrue(address.startswith("unix:"), address)
        subprocess.check_call(["xprop", "-root", "-remove", "AT_SPI_BUS"])
        empty = tempfile.mkdtemp(dir=os.environ["XDG_RUNTIME_DIR"])
        rowmark = Rowmark(DBUS_SESSION_BUS_ADDRESS=None, XDG_RUNTIME_DIR=empty)
        try:
            self.check_absent(rowmark, False)
        finally:
            rowmark.stop()
            subprocess.check_call(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address])

    def test_without_a_session_bus_the_address_on_the_display_is_used(self):
        # As when started through sudo, or by another account on the same display.
        empty = tempfile.mkdtemp(dir=os.environ["XDG_RUNTIME_DIR"])
        rowmark = Rowmark(DBUS_SESSION_BUS_ADDRESS=None, XDG_RUNTIME_DIR=empty)
        try:
            app = wait_for(lambda: find_app(rowmark.proc.pid))
            self.assertIsNotNone(app)
            table = app.getChildAtIndex(0).getChildAtIndex(0)
            self.assertEqual(table.getRole(), self.pyatspi.ROLE_TABLE)
        finally:
            self.assertEqual(rowmark.stop(), "")

    def test_a_library_that_does_not_load_is_said_once_and_the_program_goes_on(self):
        fake = tempfile.mkdtemp(dir=os.environ["XDG_RUNTIME_DIR"])
        with open(os.path.join(fake, "libsystemd.so.0"), "w") as f:
            f.write("not a library")
        rowmark = Rowmark(LD_LIBRARY_PATH=fake)
        time.sleep(1.0)
        self.assertIsNone(rowmark.proc.poll())
        self.assertIsNone(find_app(rowmark.proc.pid))
        lines = rowmark.stop().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("no accessibility", lines[0])

    def test_status_off_registers_nothing_and_is_followed_on_and_off(self):
        set_status(False)
        rowmark = Rowmark()
        try:
            time.sleep(1.0)
            self.assertIsNone(find_app(rowmark.proc.pid))
            started = time.monotonic()
            set_status(True)
            self.assertIsNotNone(wait_for(lambda: find_app(rowmark.proc.pid), 1.0))
            self.assertLess(time.monotonic() - started, 1.0)
            set_status(False)
            self.assertTrue(wait_for(lambda: find_app(rowmark.proc.pid) is None, 2.0))
        finally:
            rowmark.stop()
            set_status(True)


class RegistryRestarting(unittest.TestCase):
    """The registry ends as a crash would; the bus starts a new one at the next call to its name."""

    def test_the_new_registry_has_the_application_its_frame_and_table_and_moves_are_heard(self):
        rowmark = Rowmark()
        try:
            self.assertIsNotNone(wait_for(lambda: find_app(rowmark.proc.pid)))
            for restart in range(2):
                with self.subTest(restart=restart):
                    kill_registry()
                    # The count starts the new registry; rowmark registers with it once it holds the name.
                    self.assertTrue(wait_for(lambda: registry_children() == 1, 5.0))
                    app = wait_for(lambda: find_app(rowmark.proc.pid))
                    self.assertIsNotNone(app)
                    frame = app.getChildAtIndex(0)
                    self.assertEqual((frame.getRoleName(), frame.name), ("frame", "Form1"))
                    table = frame.getChildAtIndex(0)
                    self.assertEqual(table.getRoleName(), "table")
                    self.assertEqual((table.queryTable().nRows, table.queryTable().nColumns), (19, 5))
                    # Listeners registered with the new registry are heeded: a move is heard.
                    recorder = Recorder()
                    try:
                        xdotool("key", "Down")
                        events = recorder.take(lambda ev: any(e.type == "object:state-changed:focused" and
                                                              e.detail1 for e in ev))
                        self.assertIn(("object:state-changed:focused", 1, 5 * (restart + 2)), events)
                    finally:
                        recorder.close()
        finally:
            self.assertEqual(rowmark.stop(), "")


class BusGoingAway(unittest.TestCase):
    """It takes away the accessibility bus this process's own client is on: run it last or alone."""

    def take_the_bus_away_and_bring_a_new_one(self, rowmark):
        """Ends the launcher and its bus, checks that rowmark stays, idle, and starts a new one."""
        LAUNCHER.terminate()
        LAUNCHER.wait()
        time.sleep(0.5)
        ticks = cpu_ticks(rowmark.proc.pid)
        time.sleep(1.0)
        self.assertIsNone(rowmark.proc.poll())
        self.assertEqual(cpu_ticks(rowmark.proc.pid), ticks)
        start_launcher()

    def test_withdraws_when_the_bus_goes_away_and_comes_back_with_it(self):
        rowmark = Rowmark()
        try:
            self.assertIsNotNone(wait_for(lambda: find_app(rowmark.proc.pid)))
            self.take_the_bus_away_and_bring_a_new_one(rowmark)
            self.assertTrue(wait_for(lambda: registry_children() == 1, 2.0))
        finally:
            self.assertEqual(rowmark.stop(), "")

    def test_registered_through_the_display_it_comes_back_where_a_new_launcher_publishes_its_bus(self):
        # No session bus at all, as when started through sudo: only the display's property.
        empty = tempfile.mkdtemp(dir=os.environ["XDG_RUNTIME_DIR"])
        rowmark = Rowmark(DBUS_SESSION_BUS_ADDRESS=None, XDG_RUNTIME_DIR=empty)
        try:
            self.assertTrue(wait_for(lambda: registry_children() == 1))
            old = display_address()
            self.take_the_bus_away_and_bring_a_new_one(rowmark)
            self.assertTrue(wait_for(lambda: display_address() != old))
            self.assertTrue(wait_for(lambda: registry_children() == 1, 2.0))
        finally:
            self.assertEqual(rowmark.stop(), "")


def inner(rowmark):
    session.ROWMARK = rowmark
    start_launcher()
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        # Last in a whole run: this process's own client stays on the bus that it takes away.
        return session.run_tests(sys.modules[__name__], sys.argv[3:],
                                 (AccessibleRowmark, ErrorBox, WithoutAccessibility, RegistryRestarting,
                                  BusGoingAway))
    finally:
        LAUNCHER.terminate()
        LAUNCHER.wait()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == INNER:
        sys.exit(inner(sys.argv[2]))
    if len(sys.argv) < 2:
        sys.exit("usage: atspi_e2e_test.py ROWMARK [unittest arguments]")
    sys.exit(outer(sys.argv[1]))
