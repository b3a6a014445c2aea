#!/usr/bin/env python3
"""End-to-end tests in a real X server.

Each case starts its own Xvfb (a free display through -displayfd), drives the
program with xdotool, looks at the screen with e2e_xhelper and stops everything
it started. A missing Xvfb, xdotool or xscreensaver is a failure, not a skip.

    e2e.py --build BUILD_DIR --case NAME      one case
    e2e.py --build BUILD_DIR --list           the cases' names
"""

import argparse
import configparser
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

NOBODY = 65534


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(predicate, timeout, interval=0.05):
    """True once predicate() is true, False when `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


def need(program):
    path = shutil.which(program)
    check(path is not None, f"{program} is not installed (tools/install-deps.sh --test installs it)")
    return path


class Process:
    """A program we started, with its standard output collected line by line."""

    def __init__(self, argv, env, name=None):
        self.name = name or os.path.basename(argv[0])
        self.stderr_file = tempfile.TemporaryFile()
        self.lines = []
        self.lock = threading.Lock()
        try:
            # stdin stays open: the helper's window lives until it closes.
            self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=self.stderr_file, text=True)
        except OSError as error:
            raise Failure(f"cannot start {argv[0]}: {error}")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def output(self):
        with self.lock:
            return list(self.lines)

    def has_line(self, prefix):
        return any(line.startswith(prefix) for line in self.output())

    def wait_line(self, prefix, timeout=10):
        if not wait_until(lambda: self.has_line(prefix), timeout):
            raise Failure(f"{self.name} printed no line starting with {prefix!r}; it printed:\n"
                          + "\n".join(self.output()) + "\nstderr:\n" + self.stderr())
        return next(line for line in self.output() if line.startswith(prefix))

    def alive(self):
        return self.proc.poll() is None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")

    def wait_exit(self, timeout, what):
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name} did not end after {what}")
        self.reader.join(2)
        return status

    def stop(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait()


class Session:
    """One Xvfb and everything a case starts on it."""

    def __init__(self, build, screen="1024x768x24"):
        self.build = build
        self.screen = screen
        for program in ("Xvfb", "xdotool"):
            need(program)
        self.helper = os.path.join(build, "tests", "e2e", "e2e_xhelper")
        self.probe = os.path.join(build, "tests", "e2e", "sdl_probe")
        self.saver = os.path.join(build, "shell", "morvelant")
        self.processes = []
        self.temp = tempfile.mkdtemp(prefix="morvelant-e2e-")
        os.chmod(self.temp, 0o755)
        self.xvfb = None
        self.display = None

    def __enter__(self):
        xvfb = need("Xvfb")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            [xvfb, "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", "-screen", "0", self.screen],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        check(number != b"", "Xvfb did not start")
        self.display = ":" + number.decode()
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.stop()
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        shutil.rmtree(self.temp, ignore_errors=True)
        return False

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW")}
        env["DISPLAY"] = self.display
        config = os.path.join(self.temp, "config")
        os.makedirs(config, exist_ok=True)
        env["XDG_CONFIG_HOME"] = config
        env.update(extra)
        return env

    def start(self, argv, name=None, **env):
        process = Process(argv, self.env(**env), name)
        self.processes.append(process)
        return process

    def run(self, argv, **env):
        try:
            return subprocess.run(argv, env=self.env(**env), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, timeout=30)
        except (OSError, subprocess.TimeoutExpired) as error:
            raise Failure(f"{argv[0]}: {error}")

    def xdotool(self, *args):
        result = self.run(["xdotool", *args])
        check(result.returncode == 0, f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def helper_value(self, *args):
        result = self.run([self.helper, *args])
        check(result.returncode == 0, f"e2e_xhelper {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def non_black(self, window=None):
        return float(self.helper_value("nonblack", *([window] if window else [])))

    def cursor(self):
        return self.helper_value("cursor")

    def area(self, window, x, y, w, h):
        """The fractions of lit and of pure white pixels (the -fps text) in a part of a window."""
        lit, white = self.helper_value("area", window, str(x), str(y), str(w), str(h)).split()
        return float(lit), float(white)

    def window(self, width, height, x=0, y=0, parent=None):
        """A plain window of its own, like the one XScreenSaver hands a hack; returns its id."""
        argv = [self.helper, "window", str(width), str(height), str(x), str(y)] + ([parent] if parent else [])
        process = self.start(argv, "window")
        if not wait_until(lambda: len(process.output()) > 0, 10):
            raise Failure("the helper window did not appear: " + process.stderr())
        return process.output()[0]

    def find_window(self, name, timeout=10):
        found = []

        def look():
            result = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"])
            found[:] = result.stdout.split()
            return bool(found)

        check(wait_until(look, timeout, 0.1), f"no visible window named {name!r} appeared")
        return found[0]

    def config_file(self):
        return os.path.join(self.temp, "config", "morvelant", "control.ini")

    def write_delay(self, delay):
        path = self.config_file()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(f"[Morvelant]\nDelay={delay}\n")


def terminate(process, timeout=5):
    process.proc.send_signal(signal.SIGTERM)
    return process.wait_exit(timeout, "SIGTERM")


def expect_status_zero(process, status, what):
    check(status == 0, f"{process.name} ended with status {status} after {what}; stderr:\n{process.stderr()}")


# ---- The SDL host alone, through the probe -----------------------------------------------


def case_probe_input(s):
    probe = s.start([s.probe, "--no-cursor"])
    probe.wait_line("shown")
    check(probe.wait_line("screen") == "screen 1024 768", "the screen is not Xvfb's 1024 x 768")
    check(probe.wait_line("target") == f"target {s.display}", "the target is not the display's name")
    # The window maps under the pointer (the screen's centre): one motion, like any other.
    probe.wait_line("MouseMove vk=0 scan=0 repeat=0 x=512 y=384")
    check(s.cursor() == "hidden", "the cursor shows over the probe's window")
    s.xdotool("mousemove", "200", "150")
    probe.wait_line("MouseMove vk=0 scan=0 repeat=0 x=200 y=150")
    s.xdotool("key", "a", "Return", "Escape", "shift+Tab", "Delete", "Home", "F1", "BackSpace", "5")
    for vk, scan in ((65, 30), (13, 28), (27, 1), (16, 42), (9, 15), (46, 0xE053), (36, 0xE047), (112, 0x3B),
                     (8, 14), (53, 6)):
        probe.wait_line(f"KeyDown vk={vk} scan={scan} repeat=0")
        probe.wait_line(f"KeyUp vk={vk} scan={scan} repeat=0")
    s.xdotool("click", "1")
    s.xdotool("click", "2")
    s.xdotool("click", "3")
    # MouseButton: Left 0, Right 1, Middle 2; X buttons: 1 left, 2 middle, 3 right.
    for button in (0, 2, 1):
        probe.wait_line(f"ButtonDown vk=0 scan=0 repeat=0 x=200 y=150 button={button}")
        probe.wait_line(f"ButtonUp vk=0 scan=0 repeat=0 x=200 y=150 button={button}")
    expect_status_zero(probe, terminate(probe), "SIGTERM")
    check(probe.has_line("Terminate") and probe.has_line("ended"), "SIGTERM did not come as Terminate")
    check(s.cursor() == "visible", "the cursor stayed hidden after the probe ended")


def case_probe_cursor_first(s):
    # The saver hides the cursor inside CreateWindow, maybe before the host window exists.
    probe = s.start([s.probe, "--no-cursor-first"])
    probe.wait_line("shown")
    probe.wait_line("MouseMove")
    check(s.cursor() == "hidden", "the cursor shows when it was hidden before the window was made")
    expect_status_zero(probe, terminate(probe), "SIGTERM")


def case_probe_signals(s):
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        probe = s.start([s.probe])
        probe.wait_line("shown")
        probe.proc.send_signal(sig)
        status = probe.wait_exit(5, sig.name)
        expect_status_zero(probe, status, sig.name)
        check(probe.has_line("Terminate"), f"{sig.name} did not come as Terminate")


def case_probe_framed(s):
    probe = s.start([s.probe, "--framed", "100", "80", "300", "200"])
    probe.wait_line("shown")
    window = s.find_window("Probe")
    geometry = s.xdotool("getwindowgeometry", window)
    check("Position: 100,80" in geometry and "Geometry: 300x200" in geometry,
          f"the framed window is not at the client's place: {geometry}")
    check(wait_until(lambda: s.non_black(window) > 0.05, 10), "nothing was drawn into the framed window")
    s.xdotool("mousemove", "150", "100")
    probe.wait_line("MouseMove vk=0 scan=0 repeat=0 x=150 y=100")
    s.helper_value("close", window)
    probe.wait_line("CloseRequested")
    expect_status_zero(probe, probe.wait_exit(5, "the close request"), "the close request")


def case_probe_focus(s):
    probe = s.start([s.probe])
    probe.wait_line("shown")
    probe.wait_line("FocusGained")
    other = s.window(100, 100)
    s.xdotool("windowfocus", "--sync", other)
    probe.wait_line("FocusLost")
    expect_status_zero(probe, terminate(probe), "SIGTERM")


def case_probe_hack_window(s):
    for argv, env in (([], {"XSCREENSAVER_WINDOW": None}), (["--root"], {"XSCREENSAVER_WINDOW": None}),
                      (["-window-id", None, "-root"], {})):
        window = s.window(320, 240, 50, 50)
        argv = [window if a is None else a for a in argv]
        env = {k: window for k in env}
        check(s.non_black(window) == 0, "the helper window is not black to begin with")
        probe = s.start([s.probe, *argv], **env)
        check(probe.wait_line("screen") == "screen 320 240", "the hack's screen is not its window")
        check(probe.wait_line("target") == f"target {s.display}-window-{window}",
              "the hack's target does not name its window")
        check(wait_until(lambda: s.non_black(window) > 0.05, 10), "the hack drew nothing into its window")
        # Nothing ends a hack but SIGTERM: the daemon owns the input.
        s.xdotool("mousemove", "100", "100", "key", "a", "click", "1", "mousemove", "120", "130")
        # The probe reads its events before each 32 x 32 block it paints: three more
        # blocks on the screen show that it has looked after the input was sent.
        painted = s.non_black(window)
        check(wait_until(lambda: s.non_black(window) >= painted + 3 * 32 * 32 / (320 * 240) - 1e-6, 10),
              "the hack stopped painting after the input")
        check(probe.alive(), "the hack ended on input")
        events = [line for line in probe.output() if line.split(" ")[0] in
                  ("KeyDown", "KeyUp", "MouseMove", "ButtonDown", "ButtonUp", "FocusLost", "FocusGained")]
        check(not events, f"input reached the hack: {events}")
        expect_status_zero(probe, terminate(probe), "SIGTERM")


def case_probe_root(s):
    check(s.non_black() == 0, "the root window is not black to begin with")
    probe = s.start([s.probe, "-root"])
    check(probe.wait_line("screen") == "screen 1024 768", "the root's screen is not the display's")
    check(wait_until(lambda: s.non_black() > 0.01, 10), "nothing was drawn into the root window")
    expect_status_zero(probe, terminate(probe), "SIGTERM")


def one_sentence(process, status, words):
    text = process.stderr().strip()
    check(status == 1, f"{process.name} ended with {status}, not 1")
    check(text.count("\n") == 0 and text.startswith("morvelant: ") and text.endswith("."),
          f"not one sentence on stderr: {text!r}")
    check(words in text, f"the message does not say {words!r}: {text!r}")


def case_probe_failures(s):
    probe = s.start([s.probe], DISPLAY=":987")
    one_sentence(probe, probe.wait_exit(10, "a display that is not there"), "cannot open the display :987")
    probe = s.start([s.probe, "--window-id", "0x7fffff0"])
    one_sentence(probe, probe.wait_exit(10, "a window that is not there"), "0x7fffff0")
    probe = s.start([s.probe, "--window-id", "nonsense"])
    one_sentence(probe, probe.wait_exit(10, "a bad window id"), "nonsense")


# ---- The saver itself ------------------------------------------------------------------------


def start_saver(s, *args, **env):
    check(os.access(s.saver, os.X_OK), f"{s.saver} is not built")
    return s.start([s.saver, *args], "morvelant", **env)


def case_saver_draws(s):
    s.write_delay(1500)
    saver = start_saver(s)
    s.find_window("Morvelant")
    first = s.non_black()
    check(first < 0.005, f"the screen is not black when the saver starts ({first:.4f} lit)")
    check(s.cursor() == "hidden", "the cursor shows over the saver")
    samples = [first]

    def grown():
        samples.append(s.non_black())
        return samples[-1] > first + 0.01

    check(wait_until(grown, 15, 0.5), f"no figures appeared: lit fractions {samples}")
    check(saver.alive(), "the saver ended on its own")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check(s.cursor() == "visible", "the cursor stayed hidden after the saver ended")


def saver_ended_by(s, action, description):
    saver = start_saver(s)
    s.find_window("Morvelant")
    time.sleep(1.0)
    check(saver.alive(), "the saver ended before any input (the first mouse movement must not end it)")
    action()
    expect_status_zero(saver, saver.wait_exit(5, description), description)


def case_saver_key(s):
    saver_ended_by(s, lambda: s.xdotool("key", "a"), "a key press")


def case_saver_mouse(s):
    # The first movement came when the window mapped under the pointer.
    saver_ended_by(s, lambda: s.xdotool("mousemove", "10", "10"), "the second mouse movement")


def case_saver_click(s):
    saver_ended_by(s, lambda: s.xdotool("click", "1"), "a click")


def case_saver_sigterm(s):
    saver = start_saver(s)
    s.find_window("Morvelant")
    check(s.cursor() == "hidden", "the cursor shows over the saver")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check(s.cursor() == "visible", "the cursor stayed hidden after SIGTERM")


def dialog_type(s, window, keys):
    s.xdotool("windowfocus", "--sync", window)
    # OK has the focus at first; Tab goes to Cancel, then to the delay field.
    s.xdotool("key", "--delay", "30", "Tab", "Tab", "End", *(["BackSpace"] * 8))
    s.xdotool("type", "--delay", "30", keys[0])
    s.xdotool("key", keys[1])


def read_delay(s):
    parser = configparser.ConfigParser()
    parser.optionxform = str.lower
    parser.read(s.config_file())
    for section in parser.sections():
        if section.lower() == "morvelant":
            return parser[section].get("delay")
    return None


def case_saver_dialog_ok(s):
    saver = start_saver(s, "/c")
    window = s.find_window("Morvelant")
    dialog_type(s, window, ("250", "Return"))
    expect_status_zero(saver, saver.wait_exit(5, "Enter in the dialog"), "Enter in the dialog")
    check(read_delay(s) == "250", f"control.ini does not hold Delay=250: {read_delay(s)!r}")


def case_saver_dialog_escape(s):
    saver = start_saver(s, "/C")
    window = s.find_window("Morvelant")
    dialog_type(s, window, ("99", "Escape"))
    expect_status_zero(saver, saver.wait_exit(5, "Escape in the dialog"), "Escape in the dialog")
    check(not os.path.exists(s.config_file()), "Escape wrote control.ini")


def case_saver_hack_window(s):
    window = s.window(640, 480, 100, 100)
    saver = start_saver(s, "--root", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.01, 10), "the hack drew nothing into its window")
    s.xdotool("mousemove", "200", "200", "key", "a", "click", "1", "mousemove", "300", "300")
    time.sleep(1.0)
    check(saver.alive(), "the hack ended on its own")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_two_hacks(s):
    # One copy per XScreenSaver window, as on two monitors: each draws into its own.
    left = s.window(400, 300, 0, 0)
    right = s.window(400, 300, 500, 0)
    savers = [start_saver(s, "--root", "--window-id", w) for w in (left, right)]
    for window in (left, right):
        check(wait_until(lambda: s.non_black(window) > 0.01, 10), f"the hack in {window} drew nothing")
    for saver in savers:
        check(saver.alive(), "a hack ended on its own")
        expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_no_display(s):
    saver = start_saver(s, DISPLAY=":987")
    one_sentence(saver, saver.wait_exit(10, "a display that is not there"), "cannot open the display :987")


def processes_running(path):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{pid}/exe") == path:
                found.append(int(pid))
        except OSError:
            pass
    return found


def case_probe_xscreensaver(s):
    run_by_xscreensaver(s, s.probe)


def case_saver_xscreensaver(s):
    run_by_xscreensaver(s, s.saver)


def run_by_xscreensaver(s, program):
    """A real daemon, as an unprivileged user with a home of its own, runs `program` as its hack."""
    daemon = need("xscreensaver")
    command = need("xscreensaver-command")
    setpriv = need("setpriv")
    check(os.access(program, os.X_OK), f"{program} is not built")
    home = os.path.join(s.temp, "home")
    os.makedirs(home)
    # The daemon runs hacks from its own PATH; a copy keeps the build tree's permissions out of it.
    hack = os.path.join(home, "morvelant")
    shutil.copy(program, hack)
    os.chmod(hack, 0o755)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nfade: False\nunfade: False\n"
                "splash: False\ndpmsEnabled: False\n"
                f"programs: \\\n  \"Morvelant\" {hack} --root \\n\\\n\n")
    for root, dirs, files in os.walk(home):
        for name in dirs + files + ["."]:
            os.chown(os.path.join(root, name), NOBODY, NOBODY)

    def as_nobody(argv):
        return [setpriv, f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "env", f"HOME={home}",
                f"XDG_CONFIG_HOME={home}/.config", "PATH=/usr/bin:/bin", *argv]

    s.start(as_nobody([daemon, "--no-splash"]), "xscreensaver")
    check(wait_until(lambda: s.run(as_nobody([command, "-time"])).returncode == 0, 15, 0.2),
          "the XScreenSaver daemon did not come up")
    check(s.non_black() == 0, "the screen is not black before the daemon blanks it")
    result = s.run(as_nobody([command, "-activate"]))
    check(result.returncode == 0, f"xscreensaver-command -activate failed: {result.stderr}")
    check(wait_until(lambda: processes_running(hack), 10), "the daemon did not start the hack")
    pids = processes_running(hack)
    check(wait_until(lambda: s.non_black() > 0.01, 10), "the hack drew nothing on the saver's window")
    time.sleep(10)
    check(set(processes_running(hack)) == set(pids), "the hack did not survive 10 seconds as it was started")
    lit = s.non_black()
    check(lit > 0.01, f"the screen went dark while the hack ran ({lit:.4f})")
    result = s.run(as_nobody([command, "-deactivate"]))
    check(result.returncode == 0, f"xscreensaver-command -deactivate failed: {result.stderr}")
    asked = time.monotonic()
    # The hack must go on SIGTERM; how fast is measured and printed, not asserted
    # (a shared CI machine's clock proves nothing), with a generous limit so a hang fails.
    check(wait_until(lambda: not processes_running(hack), 10.0, 0.02),
          "the hack was still there 10 seconds after -deactivate")
    print(f"the hack was gone {1000 * (time.monotonic() - asked):.0f} ms after -deactivate")


# ---- Following the screen, the hack's options, the command line --------------------------


def case_saver_follows_resize(s):
    window = s.window(640, 360, 0, 0)
    saver = start_saver(s, "--root", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.05, 10), "the hack drew nothing into its window")
    s.xdotool("windowsize", window, "1200", "700")
    asked = time.monotonic()
    # The new area: right of and below the first 640 x 360.
    check(wait_until(lambda: s.area(window, 700, 0, 500, 700)[0] > 0.05 and s.area(window, 0, 400, 640, 300)[0] > 0.05,
                     10), "no figures in the window's new area")
    print(f"figures in the new area {1000 * (time.monotonic() - asked):.0f} ms after the resize")
    check(saver.alive(), "the hack ended on the resize")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_xrandr_fb(s):
    # The hack on the root window; the screen shrinks and its only output goes off.
    saver = start_saver(s, "--root")
    check(wait_until(lambda: s.non_black() > 0.05, 10), "nothing was drawn into the root window")
    s.run(["xrandr", "--output", "screen", "--off"])
    s.run(["xrandr", "--fb", "960x540"])
    check("960x540" in s.run(["xdpyinfo"]).stdout, "xrandr did not make the screen 960 x 540")
    time.sleep(1.5)
    check(saver.alive(), f"the hack ended when the output went off: {saver.stderr()}")
    # Still drawing: the picture keeps changing.
    before = s.non_black()
    check(wait_until(lambda: abs(s.non_black() - before) > 0.001, 10), "the hack stopped drawing")
    # A hack started now, as the daemon starts one after such a change, runs too.
    window = s.window(320, 200, 10, 10)
    late = start_saver(s, "--root", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.05 or not late.alive(), 10) and late.alive(),
          f"a hack started with no active output did not draw: {late.stderr()}")
    expect_status_zero(late, terminate(late), "SIGTERM")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_preview(s):
    # The settings program's preview: a small child of another window, with --window-id.
    parent = s.window(400, 300, 50, 50)
    child = s.window(160, 120, 20, 20, parent)
    saver = start_saver(s, "--root", "--window-id", child)
    check(wait_until(lambda: s.non_black(child) > 0.05, 10), "the hack drew nothing into the preview pane")
    check(s.area(parent, 200, 160, 200, 140)[0] == 0, "the hack drew outside its preview pane")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_delay_option(s):
    s.write_delay(1500)
    path = s.config_file()
    before = (open(path, "rb").read(), os.stat(path).st_mtime_ns)
    window = s.window(320, 240, 0, 0)
    # At 1500 ms a step, two seconds bring two figures; --delay 0 fills the window.
    saver = start_saver(s, "--root", "--delay", "0", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.6, 10), "--delay 0 did not draw at full speed")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check((open(path, "rb").read(), os.stat(path).st_mtime_ns) == before, "--delay changed the settings file")
    bad = s.run([s.saver, "--delay", "fast"])
    check(bad.returncode == 2 and "--delay" in bad.stderr, f"--delay fast was not refused: {bad.stderr!r}")


def case_saver_fps(s):
    window = s.window(640, 360, 0, 0)
    saver = start_saver(s, "-root", "-fps", XSCREENSAVER_WINDOW=window)
    corner = (0, 300, 200, 60)
    check(wait_until(lambda: s.area(window, *corner)[1] > 0.01, 10), "no frame rate in the bottom-left corner")
    # The text is the host's: no white anywhere else (the figures' colours stop at 254).
    check(s.area(window, 0, 0, 640, 290)[1] == 0 and s.area(window, 200, 290, 440, 70)[1] == 0,
          "white pixels outside the frame rate's corner")
    # Under and around the text the picture shows and keeps changing.
    looks = set()
    check(wait_until(lambda: looks.add(s.area(window, *corner)) or len(looks) > 3, 10),
          "the corner under the frame rate does not change")
    # Figures pile up from a seed of the real clock: wait for enough of them to reach the corner.
    def picture_shows():
        lit, white = s.area(window, *corner)
        return lit - white > 0.05

    check(wait_until(picture_shows, 10), "the picture does not show around the frame rate")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_dialog_french(s):
    result = s.run(["setxkbmap", "fr"])
    check(result.returncode == 0, f"setxkbmap fr failed: {result.stderr}")
    saver = start_saver(s, "/c")
    window = s.find_window("Morvelant")
    dialog_type(s, window, ("250", "Return"))
    expect_status_zero(saver, saver.wait_exit(5, "Enter in the dialog"), "Enter in the dialog")
    check(read_delay(s) == "250", f"typed 250 on a French layout, control.ini holds {read_delay(s)!r}")


def case_saver_command_line(s):
    for args in (["--help"], ["-h"]):
        result = s.run([s.saver, *args])
        check(result.returncode == 0 and result.stdout.startswith("usage: morvelant"),
              f"{args[0]}: status {result.returncode}, stdout {result.stdout!r}")
    result = s.run([s.saver, "--version"])
    check(result.returncode == 0 and result.stdout.startswith("morvelant "), f"--version: {result.stdout!r}")
    for option in ("--bogus", "-x"):
        result = s.run([s.saver, option])
        check(result.returncode == 2 and result.stderr == f"morvelant: unknown option '{option}'; see --help\n",
              f"{option}: status {result.returncode}, stderr {result.stderr!r}")
    # None of these opened a window.
    found = s.run(["xdotool", "search", "--name", "^Morvelant$"]).stdout.split()
    check(not found, "a window was opened by --help, --version or an unknown option")
    for tool in ("morvelant-record", "morvelant-figures", "morvelant-rc"):
        path = {"morvelant-record": "tools/record", "morvelant-figures": "tools/figures", "morvelant-rc": "tools/rc"}
        program = os.path.join(s.build, path[tool], tool)
        result = s.run([program, "--bogus"])
        check(result.returncode == 2 and result.stderr == f"{tool}: unknown option '--bogus'; see --help\n",
              f"{tool} --bogus: {result.returncode} {result.stderr!r}")
        result = s.run([program, "--version"])
        check(result.returncode == 0 and result.stdout.startswith(f"{tool} "), f"{tool} --version: {result.stdout!r}")
    # -display names the display; the options every hack takes change nothing.
    saver = start_saver(s, "-display", s.display, "-install", "-visual", "default", "-window", "-mono", DISPLAY="")
    s.find_window("Morvelant")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    result = s.run([s.saver], DISPLAY="")
    text = result.stderr.strip()
    check(result.returncode == 1 and text.count("\n") == 0 and "morvelant-record" in text and "display" in text,
          f"no display: status {result.returncode}, stderr {result.stderr!r}")


def case_saver_display_lost(s):
    # The X server goes away under a running saver: it ends (the connection is all it
    # had) and leaves no instance lock file behind.
    runtime = os.path.join(s.temp, "runtime")
    os.makedirs(runtime, mode=0o700)
    saver = start_saver(s, XDG_RUNTIME_DIR=runtime)
    s.find_window("Morvelant")
    locks = lambda: [name for name in os.listdir(runtime) if name.endswith(".lock")]
    check(wait_until(lambda: len(locks()) == 1, 5), f"the running saver holds no lock file in {runtime}: {locks()}")
    s.xvfb.kill()
    s.xvfb.wait(5)
    s.xvfb = None
    status = saver.wait_exit(5, "the X server went away")
    check(status != 0, "the saver reported success after losing its display")
    check(locks() == [], f"the saver left its lock file behind: {locks()}")


CASES = {name[len("case_"):].replace("_", "-"): fn for name, fn in sorted(globals().items())
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if args.case not in CASES:
        print(f"e2e: no case {args.case!r}; cases: {' '.join(CASES)}", file=sys.stderr)
        return 2
    try:
        screen = "1600x900x24" if args.case == "saver-follows-resize" else "1024x768x24"
        with Session(os.path.abspath(args.build), screen) as session:
            CASES[args.case](session)
    except Failure as failure:
        print(f"e2e {args.case}: FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"e2e {args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
