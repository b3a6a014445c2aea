"""A real XScreenSaver daemon running the probe and the saver as its hack."""

import os
import shutil
import time

from harness import NOBODY, check, need, processes_running, wait_until


def case_probe_xscreensaver(s):
    run_by_xscreensaver(s, s.probe)


def case_saver_xscreensaver(s):
    run_by_xscreensaver(s, s.saver)


def run_by_xscreensaver(s, program):
    """A real daemon with a home of its own runs `program` as its hack: as the user who runs the
    tests, or as an unprivileged user when that is root (the daemon refuses to run as root)."""
    daemon = need("xscreensaver")
    command = need("xscreensaver-command")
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
    switch = []
    if os.geteuid() == 0:
        for root, dirs, files in os.walk(home):
            for name in dirs + files + ["."]:
                os.chown(os.path.join(root, name), NOBODY, NOBODY)
        switch = [need("setpriv"), f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]

    def as_daemon_user(argv):
        return [*switch, "env", f"HOME={home}", f"XDG_CONFIG_HOME={home}/.config", "PATH=/usr/bin:/bin", *argv]

    s.start(as_daemon_user([daemon, "--no-splash", "--verbose"]), "xscreensaver")
    # Deadlines for a loaded machine: each wait ends as soon as what it waits for is there.
    check(wait_until(lambda: s.run(as_daemon_user([command, "-time"])).returncode == 0, 30, 0.2),
          "the XScreenSaver daemon did not come up within 30 s")
    check(s.non_black() == 0, "the screen is not black before the daemon blanks it")
    result = s.run(as_daemon_user([command, "-activate"]))
    check(result.returncode == 0, f"xscreensaver-command -activate failed: {result.stderr}")
    check(wait_until(lambda: processes_running(hack), 20), "the daemon did not start the hack within 20 s")
    pids = processes_running(hack)
    check(wait_until(lambda: s.non_black() > 0.01, 20), "the hack drew nothing on the saver's window in 20 s")
    time.sleep(10)
    now = processes_running(hack)
    check(set(now) == set(pids), f"the hack did not survive 10 seconds as it was started: pids {pids}, then {now}")
    # Once in fifty figures the screen is cleared: lit again soon is what counts, not lit at this instant.
    lit = []
    check(wait_until(lambda: lit.append(s.non_black()) or lit[-1] > 0.01, 10),
          f"the screen stayed dark while the hack ran (lit {min(lit):.4f} to {max(lit):.4f})")
    result = s.run(as_daemon_user([command, "-deactivate"]))
    check(result.returncode == 0, f"xscreensaver-command -deactivate failed: {result.stderr}")
    asked = time.monotonic()
    # The hack must go on SIGTERM; how fast is measured and printed, not asserted
    # (a shared CI machine's clock proves nothing), with a generous limit so a hang fails.
    check(wait_until(lambda: not processes_running(hack), 15.0, 0.02),
          "the hack was still there 15 seconds after -deactivate")
    print(f"the hack was gone {1000 * (time.monotonic() - asked):.0f} ms after -deactivate")


# ---- Following the screen, the hack's options, the command line --------------------------


