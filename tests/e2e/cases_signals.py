"""Signals at any moment: each ends the saver within a second, the run it ended never
starts again, and nothing is left behind (lock file, shared memory, hidden cursor,
processes that cannot be ended)."""

import os
import random
import signal
import statistics
import subprocess
import tempfile
import threading
import time

from cases_saver import dialog_type
from harness import Session, check, start_saver, wait_until

ENDING = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
# What a desktop, a terminal or a shell may send; each is an ending like SIGTERM.
EVERY_ENDING = ENDING + (signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM)
# The bound the saver promises: the status is 0 and the process gone within a second.
ANSWER_S = 1.0


def runtime_dir(s):
    path = tempfile.mkdtemp(prefix="rt-", dir=s.temp)
    os.chmod(path, 0o700)
    return path


def lock_files(runtime):
    return [name for name in os.listdir(runtime) if name.endswith(".lock")]


def segments_of(pid):
    """The System V shared-memory segments that process `pid` created and that still exist."""
    found = []
    with open("/proc/sysvipc/shm") as table:
        header = table.readline().split()
        shmid, cpid = header.index("shmid"), header.index("cpid")
        for line in table:
            fields = line.split()
            if int(fields[cpid]) == pid:
                found.append(int(fields[shmid]))
    return found


class Hack:
    """The saver as a hack in a window of its own, with a lock folder of its own."""

    def __init__(self, s, width, height, *args, x=0, y=0, runtime=None, window=None):
        self.s = s
        self.runtime = runtime or runtime_dir(s)
        self.window = window or s.window(width, height, x, y)
        self.saver = start_saver(s, "--root", *args, XSCREENSAVER_WINDOW=self.window, XDG_RUNTIME_DIR=self.runtime)

    def wait_running(self):
        check(wait_until(lambda: len(lock_files(self.runtime)) == 1 or not self.saver.alive(), 10),
              f"the saver took no lock: {self.saver.stderr()}")
        check(self.saver.alive(), f"the saver ended on its own: {self.saver.stderr()}")

    def end_by(self, sig, what, twice=False, watchdogs=None):
        """Sends `sig` (twice in a row when asked); returns the seconds until the process was gone.

        With `watchdogs` (a list), an ending the watchdog made is noted there instead of failing:
        for many savers at once on a loaded machine, where a clean-up may now and then take longer."""
        pid = self.saver.proc.pid
        asked = time.monotonic()
        self.saver.proc.send_signal(sig)
        if twice:
            # A moment apart, so that the second falls in the clean-up rather than merging with the first.
            time.sleep(0.003)
            self.saver.proc.send_signal(sig)
        status = self.saver.wait_exit(10, what)
        took = time.monotonic() - asked
        check(status == 0, f"status {status} after {what}; stderr:\n{self.saver.stderr()}")
        check(took <= ANSWER_S, f"{what} was answered after {took:.2f} s; stderr:\n{self.saver.stderr()}")
        # The watchdog is the last resort, not the way: the clean-up finishes on its own.
        if "clean-up could finish" in self.saver.stderr():
            check(watchdogs is not None, f"the watchdog had to end the saver after {what}: {self.saver.stderr()}")
            watchdogs.append(what)
        check(lock_files(self.runtime) == [], f"the lock file stayed after {what}: {lock_files(self.runtime)}")
        # The server lets go of a segment when it hears that the client has gone.
        check(wait_until(lambda: segments_of(pid) == [], 5),
              f"shared memory of the saver left after {what}: {segments_of(pid)}")
        return took


def in_parallel(jobs, width):
    """Runs the callables `width` at a time; the first failure is raised once all have ended."""
    errors = []

    def run(job):
        try:
            job()
        except Exception as error:  # noqa: BLE001 - handed on below
            errors.append(error)

    for start in range(0, len(jobs), width):
        threads = [threading.Thread(target=run, args=(job,)) for job in jobs[start:start + width]]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    if errors:
        raise errors[0]


def case_signals_resize_storm(s):
    # The window resized 200 times a second for a while (the run restarts once, a
    # quarter of a second after the last resize), the signal at a random moment during
    # the storm or about the restart; 50 rounds, ten at a time.
    rng = random.Random(os.environ.get("E2E_SEED", "storm"))
    times = []
    watchdogs = []

    def round_(number, sig, delay, storm_ms, signal_after):
        hack = Hack(s, 640, 360, "--delay", delay)
        hack.wait_running()
        storm = subprocess.Popen([s.helper, "storm", hack.window, str(storm_ms), "1280", "720", "320", "200",
                                  "900", "500"], env=s.env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(signal_after)
        what = f"{sig.name} {signal_after:.2f} s into a {storm_ms} ms storm (round {number}, delay {delay})"
        try:
            times.append(hack.end_by(sig, what, watchdogs=watchdogs))
        finally:
            storm.wait(30)

    jobs = []
    for number in range(50):
        sig = rng.choice(ENDING)
        delay = rng.choice(("0", "50", "1500"))
        storm_ms = rng.randrange(100, 800)
        # Half the rounds anywhere, half about when the settled size restarts the run.
        if number % 2:
            signal_after = rng.uniform(0.05, storm_ms / 1000 + 0.5)
        else:
            signal_after = storm_ms / 1000 + 0.25 + rng.uniform(-0.02, 0.06)
        jobs.append(lambda a=(number, sig, delay, storm_ms, signal_after): round_(*a))
    in_parallel(jobs, 10)
    # Ten savers at once beside a full test run: a rare slow clean-up is the machine's,
    # one that the watchdog ends in many rounds is ours.
    check(len(watchdogs) <= 5, f"the watchdog ended {len(watchdogs)} of 50 rounds: {watchdogs}")
    check(s.cursor() == "visible", "the cursor is hidden after the rounds")
    print(f"50 rounds: answered in median {1000 * statistics.median(times):.0f} ms, "
          f"at most {1000 * max(times):.0f} ms, {len(watchdogs)} by the watchdog")


def case_signals_every_ending(s):
    # Each ending signal, two SIGTERMs at once (the second comes during the clean-up),
    # and a SIGPIPE, which ends nothing.
    # Side by side, so that each can be looked at.
    places = iter([(200 * (i % 5), 160 * (i // 5)) for i in range(15)])

    def ends(sig, twice=False, place=None):
        hack = Hack(s, 200, 150, x=place[0], y=place[1])
        hack.wait_running()
        check(wait_until(lambda: s.non_black(hack.window) > 0.01, 10), "the hack drew nothing")
        hack.end_by(sig, f"{sig.name}{' twice' if twice else ''}", twice)

    def pipe_is_harmless(place):
        hack = Hack(s, 200, 150, x=place[0], y=place[1])
        hack.wait_running()
        hack.saver.proc.send_signal(signal.SIGPIPE)
        # Nothing to wait for but the absence of an ending: a moment, then it must be drawing still.
        time.sleep(0.5)
        check(hack.saver.alive(), f"SIGPIPE ended the saver: {hack.saver.stderr()}")
        lit = s.non_black(hack.window)
        check(wait_until(lambda: s.non_black(hack.window) != lit, 10), "the saver stopped drawing after SIGPIPE")
        hack.end_by(signal.SIGTERM, "SIGTERM after SIGPIPE")

    jobs = [lambda sig=sig, place=next(places): ends(sig, place=place) for sig in EVERY_ENDING]
    jobs += [lambda place=next(places): ends(signal.SIGTERM, True, place),
             lambda place=next(places): ends(signal.SIGINT, True, place),
             lambda place=next(places): pipe_is_harmless(place)]
    in_parallel(jobs, len(jobs))


def case_signals_full_screen_and_dialog(s):
    # The saver's own window, the settings dialog, and the message box a save that
    # fails shows over it: a signal (twice, the second in the clean-up) ends each
    # within a second, with the cursor back and no lock file.
    unwritable = os.path.join(s.temp, "not-a-folder")
    open(unwritable, "w").close()
    for args, what in (((), "the saver"), (("/c",), "the dialog"), (("/c",), "the message box")):
        runtime = runtime_dir(s)
        env = {"XDG_CONFIG_HOME": unwritable} if what == "the message box" else {}
        saver = start_saver(s, *args, XDG_RUNTIME_DIR=runtime, **env)
        window = s.find_window("Morvelant")
        if not args:
            check(s.cursor() == "hidden", "the cursor shows over the saver")
        if what == "the message box":
            # OK saves into a folder that cannot be made: the box tells why.
            dialog_type(s, window, ("250", "Return"))
            s.find_window("Error")
        asked = time.monotonic()
        saver.proc.send_signal(signal.SIGTERM)
        time.sleep(0.003)
        saver.proc.send_signal(signal.SIGTERM)
        status = saver.wait_exit(10, "two SIGTERMs")
        took = time.monotonic() - asked
        check(status == 0, f"{what}: status {status} after two SIGTERMs; stderr:\n{saver.stderr()}")
        check(took <= ANSWER_S, f"{what}: two SIGTERMs answered after {took:.2f} s")
        check(lock_files(runtime) == [], f"{what}: the lock file stayed: {lock_files(runtime)}")
        check(s.cursor() == "visible", f"{what}: the cursor stayed hidden")


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


# A 32767 x 32767 picture is 4 GiB for the canvas and as much again for the surface;
# the saver's whole memory stays within this much above what it used at 1280 x 720.
HUGE_BOUND_MIB = 200


def case_signals_huge_window(s):
    huge_window(s)
    # Without MIT-SHM the window's pixels are SDL's own framebuffer, which SDL makes at
    # the window's whole size: a huge window gets none until it is back.
    with Session(s.build, s.screen, ["-extension", "MIT-SHM"]) as plain:
        huge_window(plain, shows_while_huge=False)


def huge_window(s, shows_while_huge=True):
    hack = Hack(s, 1280, 720)
    hack.wait_running()
    pid = hack.saver.proc.pid
    check(wait_until(lambda: s.non_black(hack.window) > 0.01, 10), "the hack drew nothing")
    base = rss_kib(pid)
    samples = []
    sampling = threading.Event()

    def sample():
        while not sampling.is_set():
            samples.append(rss_kib(pid))
            time.sleep(0.01)

    sampler = threading.Thread(target=sample)
    sampler.start()
    try:
        # For 0.2 s, then back: the size never settles, nothing is made for it.
        s.helper_value("storm", hack.window, "200", "32767", "32767", "1280", "720")
        back = time.monotonic()
        before = s.area(hack.window, 0, 0, 1280, 720)[0]
        check(wait_until(lambda: s.area(hack.window, 0, 0, 1280, 720)[0] != before, 2.0, 0.1),
              "no new figures within 2 s of the window's return to 1280 x 720")
        print(f"figures again {1000 * (time.monotonic() - back):.0f} ms after the window came back")
        # Huge for good: refused in one sentence, and the saver draws on at the size it had.
        s.helper_value("storm", hack.window, "0", "32767", "32767")
        check(wait_until(lambda: "32767 x 32767" in hack.saver.stderr(), 5),
              f"no word of the refused size: {hack.saver.stderr()!r}")
        said = [line for line in hack.saver.stderr().splitlines() if "32767 x 32767" in line]
        check(len(said) == 1 and said[0].startswith("morvelant: ") and said[0].endswith("."),
              f"not one sentence: {said}")
        if shows_while_huge:
            lit = s.area(hack.window, 0, 0, 1280, 720)[0]
            check(wait_until(lambda: s.area(hack.window, 0, 0, 1280, 720)[0] != lit, 5, 0.1),
                  "the saver stopped drawing in the huge window")
        else:
            check(hack.saver.alive(), f"the saver ended in the huge window: {hack.saver.stderr()}")
    finally:
        sampling.set()
        sampler.join()
    peak = max(samples)
    check(peak - base <= HUGE_BOUND_MIB * 1024,
          f"the saver's memory went from {base // 1024} MiB to {peak // 1024} MiB (bound +{HUGE_BOUND_MIB} MiB)")
    print(f"memory {base // 1024} MiB at 1280 x 720, at most {peak // 1024} MiB ({len(samples)} samples)")
    hack.end_by(signal.SIGTERM, "SIGTERM in the huge window")


def environment_of(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as environ:
            return environ.read().split(b"\0")
    except OSError:
        return []


def status_fields(pid):
    fields = {}
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
    except OSError:
        pass
    return fields


def case_signals_dbus_autolaunch(s):
    # Without a session bus SDL's D-Bus use starts dbus-launch and a dbus-daemon; they
    # must start with nothing blocked and end on SIGTERM. They are told from other
    # helpers' by our display in their environment.
    runtime = runtime_dir(s)
    marker = f"DISPLAY={s.display}".encode()
    env = {"DBUS_SESSION_BUS_ADDRESS": None}
    saver = start_saver(s, XDG_RUNTIME_DIR=runtime, **env)
    s.find_window("Morvelant")
    mine = lambda: [int(pid) for pid in os.listdir("/proc") if pid.isdigit() and int(pid) != saver.proc.pid
                    and marker in environment_of(pid)
                    and status_fields(pid).get("Name", "").startswith(("dbus-", "at-spi"))]
    found = []
    try:
        check(wait_until(lambda: found.extend(p for p in mine() if p not in found) or
                         any(status_fields(p).get("Name") == "dbus-daemon" for p in found), 10),
              f"no dbus-daemon was autolaunched: {found}")
        for pid in found:
            fields = status_fields(pid)
            name = fields.get("Name")
            check(int(fields.get("SigBlk", "0"), 16) == 0, f"{name} ({pid}) starts with SigBlk {fields.get('SigBlk')}")
            ignored = int(fields.get("SigIgn", "0"), 16)
            for sig in ENDING:
                check(not ignored & (1 << (sig - 1)), f"{name} ({pid}) ignores {sig.name}")
        expect = saver.proc.send_signal(signal.SIGTERM) or saver.wait_exit(10, "SIGTERM")
        check(expect == 0, f"status {expect} after SIGTERM: {saver.stderr()}")
        for pid in found:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        gone = lambda pid: status_fields(pid).get("State", "Z").startswith(("Z", "X"))
        check(wait_until(lambda: all(gone(pid) for pid in found), 5),
              f"autolaunched processes outlived SIGTERM: {[p for p in found if not gone(p)]}")
    finally:
        for pid in found + [p for p in mine() if p not in found]:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def case_signals_killed_lock_blocks_nothing(s):
    # SIGKILL leaves the lock file (nothing can run), but not the lock: the next start
    # on the same window runs, and its own ending removes the file.
    runtime = runtime_dir(s)
    window = s.window(320, 200)
    first = start_saver(s, "--root", XSCREENSAVER_WINDOW=window, XDG_RUNTIME_DIR=runtime)
    check(wait_until(lambda: len(lock_files(runtime)) == 1, 10), f"the saver took no lock: {first.stderr()}")
    first.proc.send_signal(signal.SIGKILL)
    first.wait_exit(10, "SIGKILL")
    check(len(lock_files(runtime)) == 1, "SIGKILL took the lock file away: the case proves nothing")
    left = s.non_black(window)  # the killed saver's last picture stays in the window
    hack = Hack(s, 320, 200, runtime=runtime, window=window)
    check(wait_until(lambda: s.non_black(window) != left or not hack.saver.alive(), 10) and hack.saver.alive(),
          f"the next start did not run over the file SIGKILL left: {hack.saver.stderr()}")
    hack.end_by(signal.SIGTERM, "SIGTERM after a start over a stale lock file")


def case_resize_burst_restarts_once(s):
    # 200 resizes a second for 0.6 s: the host says ScreenChanged (and the saver starts
    # its run again) once, after the size has stood still, never during the burst.
    window = s.window(640, 360)
    probe = s.start([s.probe, "--root"], XSCREENSAVER_WINDOW=window)
    probe.wait_line("shown")
    changed = lambda: [line for line in probe.output() if line.startswith("ScreenChanged")]
    storm = subprocess.Popen([s.helper, "storm", window, "600", "1280", "720", "320", "200", "900", "500"],
                             env=s.env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    during = []
    while storm.poll() is None:
        during = changed()
        time.sleep(0.01)
    check(storm.returncode == 0, f"the storm failed: {storm.stderr.read()}")
    check(during == [], f"ScreenChanged came during the burst: {during}")
    check(wait_until(lambda: changed(), 5), "no ScreenChanged after the size settled")
    check(probe.alive(), f"the probe ended: {probe.stderr()}")
    probe.proc.send_signal(signal.SIGTERM)
    check(probe.wait_exit(5, "SIGTERM") == 0, f"the probe did not end cleanly: {probe.stderr()}")
    check(len(changed()) == 1, f"more than one ScreenChanged: {changed()}")
