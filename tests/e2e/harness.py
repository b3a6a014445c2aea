"""The end-to-end harness: an Xvfb of the case's own, the programs a case starts on
it, and the checks the cases share. The cases are the case_* functions of cases_*.py; e2e.py finds and runs them."""

import os
import shutil
import signal
import subprocess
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

    def report(self, lines=40):
        """What the program left: how it ended, its last lines of output and all its stderr."""
        self.stop()
        self.reader.join(2)
        out = self.output()
        text = [f"--- {self.name} (pid {self.proc.pid}, {' '.join(self.proc.args)}) ended with {self.proc.returncode}"]
        if out:
            text.append(f"last {min(lines, len(out))} of its {len(out)} lines of output:")
            text += out[-lines:]
        err = self.stderr().rstrip("\n")
        text.append("its stderr:" if err else "its stderr: (empty)")
        if err:
            text.append(err)
        return "\n".join(text)


class Session:
    """One Xvfb and everything a case starts on it."""

    def __init__(self, build, screen="1024x768x24", xvfb_args=()):
        self.build = build
        self.screen = screen
        self.xvfb_args = list(xvfb_args)
        for program in ("Xvfb", "xdotool"):
            need(program)
        self.helper = os.path.join(build, "tests", "e2e", "e2e_xhelper")
        self.probe = os.path.join(build, "tests", "e2e", "sdl_probe")
        self.saver = os.path.join(build, "shell", "morvelant")
        self.processes = []
        self.temp = tempfile.mkdtemp(prefix="morvelant-e2e-")
        os.chmod(self.temp, 0o755)
        self.xvfb = None
        self.xvfb_stderr = tempfile.TemporaryFile()
        self.display = None

    def __enter__(self):
        xvfb = need("Xvfb")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            [xvfb, "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp", *self.xvfb_args, "-screen", "0", self.screen],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=self.xvfb_stderr)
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

    def report(self):
        """Every program the case started, for the log of a case that failed."""
        parts = [process.report() for process in self.processes]
        self.xvfb_stderr.seek(0)
        # Without the lines of -displayfd trying numbers already taken.
        xvfb = "\n".join(line for line in self.xvfb_stderr.read().decode(errors="replace").splitlines()
                         if "server already running" not in line and "SocketCreateListener" not in line)
        if xvfb:
            parts.append("--- Xvfb's stderr:\n" + xvfb)
        return "\n".join(parts)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW")}
        env["DISPLAY"] = self.display
        config = os.path.join(self.temp, "config")
        os.makedirs(config, exist_ok=True)
        env["XDG_CONFIG_HOME"] = config
        # None takes a variable out.
        for name, value in extra.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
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

    def root(self):
        out = self.run(["xwininfo", "-root"]).stdout
        return next(word for word in out.split() if word.startswith("0x"))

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


class Weston:
    """weston on its X11 backend, nested in the session's Xvfb, so the compositor has a
    pointer and a keyboard that xdotool on the Xvfb drives: real input that reaches
    its clients as a user's would. Its output is the Xvfb window it opens, 1024 x 768."""

    def __init__(self, s, xwayland=False, width=1024, height=768):
        self.s = s
        self.xwayland = xwayland
        self.width = width
        self.height = height
        self.runtime = os.path.join(s.temp, "weston-run")
        self.socket = "morvelant-e2e"
        self.process = None
        self.xdisplay = None  # Xwayland's display
        self.output = None  # weston's window on the Xvfb

    def __enter__(self):
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        argv = [need("weston"), "--backend=x11-backend.so", f"--socket={self.socket}", f"--width={self.width}",
                f"--height={self.height}", "--idle-time=0", "--no-config"] + (["--xwayland"] if self.xwayland else [])
        self.process = self.s.start(argv, "weston", XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=None)
        socket = os.path.join(self.runtime, self.socket)
        check(wait_until(lambda: os.path.exists(socket) or not self.process.alive(), 20) and self.process.alive(),
              "weston did not start: " + self.process.stderr())
        if self.xwayland:
            def listening():
                for line in self.process.stderr().splitlines():
                    if "xserver listening on display " in line:
                        self.xdisplay = line.rsplit(" ", 1)[1]
                        return True
                return False

            check(wait_until(listening, 20), "weston started no Xwayland: " + self.process.stderr())
        found = []
        check(wait_until(lambda: found.extend(self.s.run(["xdotool", "search", "--class", "^Weston Compositor$"])
                                              .stdout.split()) or found, 20), "weston opened no window on the Xvfb")
        self.output = found[0]
        # The desktop shell's panel and background are up: the output shows something.
        check(wait_until(lambda: self.s.non_black(self.output) > 0.5, 20), "weston's output stays black")
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            self.process.stop()
        return False

    def wayland_env(self):
        """A native Wayland client's environment: no X display at all."""
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket, "DISPLAY": None,
                "SDL_VIDEODRIVER": "wayland"}

    def xwayland_env(self):
        return {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket, "DISPLAY": self.xdisplay}

    def point(self, x, y):
        """Puts the Xvfb's pointer over weston's window, where weston takes its input from."""
        self.s.xdotool("mousemove", "--window", self.output, str(x), str(y))

    def nudge(self, dx=40, dy=30):
        """Moves the compositor's pointer by this much (weston's X11 backend follows the
        Xvfb pointer's motions, not its places: keep to the inside of the output)."""
        self.s.xdotool("mousemove_relative", "--", str(dx), str(dy))


def terminate(process, timeout=5):
    process.proc.send_signal(signal.SIGTERM)
    return process.wait_exit(timeout, "SIGTERM")


def expect_status_zero(process, status, what):
    check(status == 0, f"{process.name} ended with status {status} after {what}; stderr:\n{process.stderr()}")


# ---- The SDL host alone, through the probe -----------------------------------------------



def one_sentence(process, status, words):
    text = process.stderr().strip()
    check(status == 1, f"{process.name} ended with {status}, not 1")
    check(text.count("\n") == 0 and text.startswith("morvelant: ") and text.endswith("."),
          f"not one sentence on stderr: {text!r}")
    check(words in text, f"the message does not say {words!r}: {text!r}")



def start_saver(s, *args, **env):
    check(os.access(s.saver, os.X_OK), f"{s.saver} is not built")
    return s.start([s.saver, *args], "morvelant", **env)



def processes_running(path):
    """The processes running the program at `path` that another such process did not fork: a fork
    that has not yet called exec (SDL's D-Bus starting dbus-launch) runs the same program for a moment."""
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{pid}/exe") == path:
                with open(f"/proc/{pid}/stat") as f:
                    found[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            pass
    return sorted(pid for pid, parent in found.items() if parent not in found)
