#!/usr/bin/python3
"""rowmark as a person hears it: the Orca screen reader on a private session under Xvfb.

Run as `orca_e2e_test.py ROWMARK`. The session is the one the pyatspi tests use (session.py). Orca
runs without a speech server; it still writes every utterance into its debug log as a
`SPEECH OUTPUT: '...'` line, and those lines are what the tests hear.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

sys.dont_write_bytecode = True  # the helpers beside this file leave no __pycache__ in the sources
import session
from session import INNER, Rowmark, faulty_program, find_app, kill_registry, registry_children, wait_for, xdotool

ORCA = shutil.which("orca")
# Orca will not start while another Orca of this user runs anywhere, and `orca --replace` ends every
# one: this one skips that check and keeps the interpreter's process name, so it neither waits for
# nor disturbs a screen reader someone is using on the real desktop.
LAUNCH_ORCA = """
import runpy, sys
main = runpy.run_path(sys.argv[1], run_name="orca_launcher")["main"]
main.__globals__.update(otherOrcas=lambda: [], setProcessName=lambda name: False)
sys.argv[:2] = ["orca"]
sys.exit(main())
"""
SPEECH = re.compile(r" - SPEECH OUTPUT: '(.*)'(?:(?: voice=\w+)? ?\{.*\})?$")
# An utterance of several lines: its first line, the lines after it (indented), the last one closed.
SPEECH_START = re.compile(r" - SPEECH OUTPUT: '(.*)$")
SPEECH_END = re.compile(r"^(.*)'(?:(?: voice=\w+)? ?\{.*\})?$")
CONTINUED = " " * 18


class Orca:
    """One Orca process, and the utterances of its log in the order it spoke them."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="orca-", dir=os.environ["XDG_RUNTIME_DIR"])
        prefs = os.path.join(self.folder, "prefs")
        os.mkdir(prefs)
        self.output_path = os.path.join(self.folder, "output")
        # Orca block-buffers a log file but line-buffers a terminal, so its log goes to a pseudo-terminal
        # and each line is read as it is written. This end stays open: one nobody holds reads as ended.
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)
        log_path = os.ttyname(self._slave)
        self._heard = []
        self._lock = threading.Lock()
        # English whatever the machine's locale; and no speech server, even where one with a voice is
        # installed: nothing is played and no daemon outlives the test.
        env = dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE="C", SPEECHD_CMD="/bin/false")
        command = [sys.executable, "-c", LAUNCH_ORCA, ORCA, "-u", prefs, "--debug-file=" + log_path]
        with open(self.output_path, "wb") as output:
            self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=output,
                                         stderr=subprocess.STDOUT)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.taken = 0

    def _read(self):
        partial = b""
        pending = None  # the lines so far of an utterance that goes on
        while True:
            try:
                data = os.read(self._master, 65536)
            except OSError:  # EIO: the last writer closed it
                data = b""
            if not data:
                break
            lines = (partial + data).split(b"\n")
            partial = lines.pop()
            said = []
            for line in (raw.decode("utf-8", "replace") for raw in lines):
                if pending is not None:
                    text = line[len(CONTINUED):] if line.startswith(CONTINUED) else line.lstrip()
                    end = SPEECH_END.match(text)
                    pending.append(end.group(1) if end else text)
                    if end:
                        said.append("\n".join(pending))
                        pending = None
                elif m := SPEECH.search(line):
                    said.append(m.group(1))
                elif m := SPEECH_START.search(line):
                    pending = [m.group(1)]
            with self._lock:
                self._heard.extend(said)

    def heard(self):
        """Every utterance so far, the first one first."""
        with self._lock:
            return list(self._heard)

    def wait_for_start(self, timeout=20.0):
        """Waits for Orca's first words; what it says after them is left for `take`."""
        end = time.monotonic() + timeout
        while "Screen reader on." not in self.heard():
            self.check_running()
            if time.monotonic() >= end:
                raise AssertionError("Orca did not say it is on; it wrote:\n" + self.output())
            time.sleep(0.05)
        self.taken = self.heard().index("Screen reader on.") + 1

    def take(self, count, timeout=10.0, quiet=0.5):
        """What Orca said since the last take: at least `count` utterances if they come within
        `timeout`, and then all that follow until it has kept quiet for `quiet` seconds."""
        end = time.monotonic() + timeout
        heard = self.heard()
        seen, since = len(heard), time.monotonic()
        while time.monotonic() < end:
            self.check_running()
            time.sleep(0.05)
            heard = self.heard()
            if len(heard) != seen:
                seen, since = len(heard), time.monotonic()
            elif seen - self.taken >= count and time.monotonic() - since >= quiet:
                break
        out = heard[self.taken:seen]
        self.taken = seen
        return out

    def check_running(self):
        if self.proc.poll() is not None:
            raise AssertionError("Orca ended (%d); it wrote:\n%s" % (self.proc.returncode, self.output()))

    def output(self):
        with open(self.output_path, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            # Orca heeds a signal only when it next handles an event: there may be none to come.
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        os.close(self._slave)
        self._reader.join(5)
        os.close(self._master)
        shutil.rmtree(self.folder, ignore_errors=True)


def start_orca():
    """An Orca that has said it is on; what it says next is for the caller to take."""
    orca = Orca()
    try:
        orca.wait_for_start()
    except BaseException:
        orca.stop()
        raise
    return orca


class OrcaAndRowmark:
    """What every Orca class shares: pressing a key and hearing it, and stopping both programs."""

    PRESS_QUIET = 0.5  # seconds Orca keeps quiet before what it said for a key counts as complete
    orca = rowmark = None

    @classmethod
    def stop(cls):
        # Orca first, so it never shuts down against a program that is going away.
        if cls.orca is not None:
            cls.orca.stop()
        if cls.rowmark is not None:
            cls.rowmark.stop()

    def press(self, key, count):
        """Presses `key` and returns what Orca says for it, expecting at least `count` utterances."""
        xdotool("key", key)
        return self.orca.take(count, quiet=self.PRESS_QUIET)


class HeardWithOrca(OrcaAndRowmark):
    """Orca and rowmark on one session, started in the order ORCA_FIRST says.

    AT_START: what Orca says first once both run. MOVES: keys pressed one after the other, each with
    what Orca says then, the current data row (1..19) and the marked data rows after it.
    """

    ORCA_FIRST = True
    AT_START = []
    MOVES = ()

    @classmethod
    def setUpClass(cls):
        import pyatspi
        cls.pyatspi = pyatspi
        cls.orca = cls.rowmark = None
        cls.addClassCleanup(cls.stop)
        if cls.ORCA_FIRST:
            cls.orca = start_orca()
        cls.rowmark = Rowmark()
        app = wait_for(lambda: find_app(cls.rowmark.proc.pid), 10.0)
        if app is None:
            raise AssertionError("rowmark is not on the accessibility bus")
        if not cls.ORCA_FIRST:
            cls.orca = start_orca()
        # A longer pause at start-up: Orca first takes in the new window.
        cls.heard_at_start = cls.orca.take(len(cls.AT_START), quiet=1.0)
        cls.table = app.getChildAtIndex(0).getChildAtIndex(0).queryTable()
        cls.row_at_start, cls.marked_at_start = cls.current_row(cls), cls.marked_rows(cls)

    # Table row r - 1 is data row r: the header row is not one of the table's rows.
    def current_row(self):
        focused = self.pyatspi.STATE_FOCUSED
        return [r + 1 for r in range(self.table.nRows) for c in range(self.table.nColumns)
                if self.table.getAccessibleAt(r, c).getState().contains(focused)]

    def marked_rows(self):
        return {r + 1 for r in range(self.table.nRows) if self.table.getAccessibleAt(r, 4).name == "1"}

    def test_0_start_up(self):
        self.assertEqual(self.heard_at_start, self.AT_START)

    def test_1_keyboard_moves_are_heard_with_the_row_and_its_mark(self):
        for key, heard, row, marked in self.MOVES:
            with self.subTest(key=key, row=row):
                self.assertEqual(self.press(key, len(heard)), heard)
                self.assertEqual(self.current_row(), [row])
                self.assertEqual(self.marked_rows(), marked)


class OrcaRunningFirst(HeardWithOrca, unittest.TestCase):
    # The window, the table, then the current row, row 1: its text and that it is not marked.
    AT_START = ["Form1 frame.", "table with 19 rows 5 columns", "ABC.", "not selected."]
    MOVES = (
        ("Down", ["1."], 2, {2}),
        ("Down", ["1."], 3, {2, 3}),
        ("Up", ["not selected."], 2, {3}),
        ("Home", ["ABC.", "1."], 1, {1, 3}),
        ("End", ["1."], 19, {1, 3, 19}),
    )

    def test_0_start_up(self):
        super().test_0_start_up()
        self.assertEqual(self.row_at_start, [1])
        self.assertEqual(self.marked_at_start, set())
        self.assertEqual(self.table.getAccessibleAt(0, 1).name, "ABC")

    def test_2_orca_hears_keys_first_and_keeps_its_own_commands(self):
        row, marked = self.current_row(), self.marked_rows()
        # KP_Enter is Orca's "where am I": it answers from the current cell.
        self.assertEqual(self.press("KP_Enter", 3),
                         ["table.", "table cell.", "column 1 of 5 row %d of 19." % row[0]])
        # KP_Up is Orca's flat review "previous line", which the grid would take as Up: Orca keeps it.
        self.press("KP_Up", 1)
        self.assertEqual(self.current_row(), row)
        self.assertEqual(self.marked_rows(), marked)


class OrcaStartedLater(HeardWithOrca, unittest.TestCase):
    """A screen reader that comes after the program: its listeners must be heeded as they arrive."""

    ORCA_FIRST = False
    # Orca 43 reads out the focused object it finds first, which is the table; the program tells the
    # window and the focus again once Orca's listeners can hear the window, and Orca reads the cell.
    AT_START = ["Form1 frame.", "table with 19 rows 5 columns.", "ABC.", "not selected."]
    MOVES = (
        ("Down", ["1."], 2, {2}),
        ("Up", ["ABC.", "1."], 1, {1, 2}),
    )


class OrcaHearsTheWindowAtEveryStart(unittest.TestCase):
    """A new Orca and a new rowmark for each start, its bridge coming early or late after the window
    is active; Orca started first, or together with rowmark so that its listeners come after the
    bridge's first events. ROWMARK_ORCA_STARTS sets how many starts (the cases in turn)."""

    CASES = (  # (Orca first, the bridge's delay after the first frame in ms)
        (True, 0), (True, 500), (False, 0), (True, 100), (False, 500), (True, 300))

    def test_the_frame_then_the_table(self):
        starts = int(os.environ.get("ROWMARK_ORCA_STARTS", len(self.CASES)))
        heard = []
        for i in range(starts):
            orca_first, delay = self.CASES[i % len(self.CASES)]
            orca = rowmark = None
            try:
                orca = start_orca() if orca_first else Orca()
                rowmark = Rowmark(ROWMARK_ACCESSIBILITY_DELAY_MS=str(delay))
                if not orca_first:
                    orca.wait_for_start()
                if wait_for(lambda: find_app(rowmark.proc.pid), 10.0) is None:
                    raise AssertionError("rowmark is not on the accessibility bus")
                said = orca.take(2, quiet=1.0)
            finally:
                if orca is not None:
                    orca.stop()
                if rowmark is not None:
                    rowmark.stop()
            # Orca's own look at an application it finds running ends its sentence with a full stop.
            heard.append((orca_first, delay, [u.rstrip(".") for u in said[:2]]))
            print("start %d: Orca %s, bridge after %d ms: %s" % (
                i + 1, "first" if orca_first else "with rowmark", delay, said), flush=True)
        self.assertEqual([h for h in heard if h[2] != ["Form1 frame", "table with 19 rows 5 columns"]], [])


class OrcaAfterTheRegistryRestarts(HeardWithOrca, unittest.TestCase):
    """The registry ends and a new one starts: Orca's listeners and rowmark meet again through it."""

    AT_START = ["Form1 frame.", "table with 19 rows 5 columns", "ABC.", "not selected."]

    # Down marks row 2; Up to row 1 marks it too, and Orca reads its first cell then.
    MOVES_AFTER = (
        ("Down", ["1."], 2, {2}),
        ("Up", ["ABC.", "1."], 1, {1, 2}),
    )

    def test_2_the_next_moves_are_heard(self):
        kill_registry()
        # Orca is an application of the desktop too: the count only starts the new registry.
        self.assertIsNotNone(wait_for(lambda: registry_children() and find_app(self.rowmark.proc.pid), 5.0))
        self.orca.take(0, quiet=1.0)  # whatever Orca made of meeting the window again
        for key, heard, row, marked in self.MOVES_AFTER:
            with self.subTest(key=key, row=row):
                self.assertEqual(self.press(key, len(heard)), heard)
                self.assertEqual(self.current_row(), [row])
                self.assertEqual(self.marked_rows(), marked)


class OrcaHearsTheErrorBox(OrcaAndRowmark, unittest.TestCase):
    """rowmark_faulty, whose every click and keyboard move raises: the box it opens, heard."""

    PRESS_QUIET = 1.0

    TEXT = "Row mark failed.\n\nPress OK to ignore and risk data corruption.\nPress Abort to kill the program."

    @classmethod
    def setUpClass(cls):
        cls.orca = cls.rowmark = None
        cls.addClassCleanup(cls.stop)
        cls.orca = start_orca()
        cls.rowmark = Rowmark(faulty_program())
        cls.app = wait_for(lambda: find_app(cls.rowmark.proc.pid), 10.0)
        if cls.app is None:
            raise AssertionError("rowmark_faulty is not on the accessibility bus")
        cls.heard_at_start = cls.orca.take(4, quiet=1.0)

    def test_caption_text_and_default_button_when_it_opens_each_button_on_tab_and_the_cell_after_ok(self):
        self.assertEqual(self.heard_at_start, ["Form1 frame.", "table with 19 rows 5 columns", "ABC.", "not selected."])
        # Down moves to row 2, whose click handler raises: the box opens, its text read once.
        self.assertEqual(self.press("Down", 3), ["alert rowmark_faulty.", self.TEXT, "OK push button."])
        self.assertEqual(self.press("Tab", 2), ["tab ", "Abort push button."])
        self.assertEqual(self.press("shift+Tab", 2), ["left shift ", "OK push button."])
        self.assertEqual(self.press("Right", 1), ["Abort push button."])
        self.assertEqual(self.press("Left", 1), ["OK push button."])
        # OK: back in the main window, on the current cell, row 2, empty and unmarked.
        self.assertEqual(self.press("Return", 4),
                         ["return ", "Form1 frame.", "table with 19 rows 5 columns", "not selected."])
        self.assertEqual(self.app.childCount, 1)
        self.assertIsNone(self.rowmark.proc.poll())


def inner(rowmark):
    session.ROWMARK = rowmark
    launcher = session.start_launcher()
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        return session.run_tests(sys.modules[__name__], sys.argv[3:],
                                 (OrcaRunningFirst, OrcaStartedLater, OrcaHearsTheWindowAtEveryStart,
                                  OrcaAfterTheRegistryRestarts, OrcaHearsTheErrorBox))
    finally:
        launcher.terminate()
        launcher.wait()


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == INNER:
        sys.exit(inner(sys.argv[2]))
    if len(sys.argv) < 2:
        sys.exit("usage: orca_e2e_test.py ROWMARK [unittest arguments]")
    if ORCA is None:
        sys.exit("orca is not installed; scripts/setup.sh installs it")
    sys.exit(session.outer(__file__, sys.argv[1], "rowmark-orca-", sys.argv[2:]))
