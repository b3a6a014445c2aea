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


