"""A private desktop session for the end-to-end tests that meet rowmark as assistive technology does.

A test file runs `outer(__file__, ...)`: it starts an Xvfb and a temporary home for every settings and
runtime folder, then runs the file again inside `dbus-run-session` with INNER as its first argument,
where `start_launcher()` brings up the accessibility bus from at-spi2-core.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

INNER = "--inner"
ROWMARK = None  # the program under test, as the inner run was given it


def faulty_program():
    """The test-only rowmark whose click handler raises, built beside the real one."""
    return os.environ.get("ROWMARK_FAULTY") or os.path.join(os.path.dirname(os.path.abspath(ROWMARK)), "rowmark_faulty")


class Rowmark:
    """A rowmark (`program`, or the one under test) running with `env` over the environment; a name
    given None is taken out of it."""

    def __init__(self, program=None, **env):
        self.env = dict(os.environ, **env)
        for k, v in env.items():
            if v is None:
                del self.env[k]
        self.proc = subprocess.Popen([program or ROWMARK], env=self.env, stderr=subprocess.PIPE)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        _, err = self.proc.communicate(timeout=10)
        return err.decode()


def outer(script, rowmark, prefix, args=()):
    home = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    env = {k: v for k, v in os.environ.items()
           if k not in ("AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "NO_AT_BRIDGE",
                        "DISPLAY")}
    env.update(XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"),
               HOME=home, GSETTINGS_BACKEND="memory",
               PYTHONWARNINGS="ignore")
    # The build's own Xvfb starter, beside the binary under test unless WITH_XVFB names it.
    with_xvfb = os.environ.get("WITH_XVFB") or os.path.join(
        os.path.dirname(os.path.abspath(rowmark)), "..", "..", "tests", "support", "xvfb", "with_xvfb")
    try:
        # The session ends before the X server: a registry whose display vanished restarts forever.
        code = subprocess.call([with_xvfb, "--screen", "1024x768x24", "--", "dbus-run-session", "--",
                                sys.executable, os.path.abspath(script), INNER, rowmark] + list(args), env=env)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return code


def run_tests(module, args, cases):
    """Runs the tests that `args` names (Class or Class.test_name) or selects (-k PATTERN, as
    unittest's), else every case of `cases` in that order; returns the exit code."""
    import unittest
    loader = unittest.TestLoader()
    names, patterns = [], []
    rest = iter(args)
    for arg in rest:
        if arg == "-k":
            pattern = next(rest, "")
            patterns.append(pattern if "*" in pattern else "*%s*" % pattern)
        else:
            names.append(arg)
    loader.testNamePatterns = patterns or None
    if names:
        suite = loader.loadTestsFromNames(names, module)
    else:
        suite = unittest.TestSuite(loader.loadTestsFromTestCase(case) for case in cases)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


def set_status(enabled):
    subprocess.check_call(["gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus", "-m",
                           "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                           "<%s>" % ("true" if enabled else "false")], stdout=subprocess.DEVNULL)


def start_launcher():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    subprocess.check_call(["gdbus", "wait", "--session", "--timeout", "10", "org.a11y.Bus"])
    set_status(True)
    return launcher


def wait_for(predicate, timeout=5.0):
    from gi.repository import GLib
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while GLib.MainContext.default().iteration(False):
            pass
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    return predicate()


def find_app(pid):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def xdotool(*args):
    subprocess.check_call(["xdotool"] + [str(a) for a in args])


def accessibility_bus():
    """The accessibility bus's address, as the session's launcher gives it."""
    return subprocess.check_output(["gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus",
                                    "-m", "org.a11y.Bus.GetAddress"]).decode().strip()[2:-3]


def kill_registry():
    """Ends the session's at-spi2-registryd as a crash would and waits until its name is free; the bus
    starts a new one on the next call to that name."""
    import signal
    address = accessibility_bus()
    bus = ["gdbus", "call", "--address", address, "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus",
           "-m"]
    out = subprocess.check_output(bus + ["org.freedesktop.DBus.GetConnectionUnixProcessID",
                                         "org.a11y.atspi.Registry"]).decode()
    os.kill(int(out.strip("()\n ,").split()[-1]), signal.SIGKILL)
    end = time.monotonic() + 5
    while time.monotonic() < end:
        if "false" in subprocess.check_output(bus + ["org.freedesktop.DBus.NameHasOwner",
                                                     "org.a11y.atspi.Registry"]).decode():
            return
        time.sleep(0.05)
    raise AssertionError("the registry's name is still held")


def registry_children():
    """How many applications the registry's desktop holds; starts a registry when none runs."""
    out = subprocess.check_output(["gdbus", "call", "--address", accessibility_bus(), "-d",
                                   "org.a11y.atspi.Registry", "-o", "/org/a11y/atspi/accessible/root", "-m",
                                   "org.a11y.atspi.Accessible.GetChildren"]).decode()
    return out.count("/org/a11y/atspi/accessible/root")
