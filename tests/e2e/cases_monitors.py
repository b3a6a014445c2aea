"""The saver started by hand on an X desktop of several monitors, with a window manager and without."""

import time

from harness import check, expect_status_zero, need, start_saver, wait_until

MONITORS = ((0, 0, 1024, 768), (1024, 0, 1024, 768))


def window_geometry(s, window):
    out = s.run(["xwininfo", "-id", window]).stdout
    value = {}
    for line in out.splitlines():
        key, _, rest = line.strip().partition(":")
        value[key] = rest.strip()
    return (int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"]), int(value["Width"]),
            int(value["Height"]))


def case_monitors_by_hand(s):
    # Two RandR monitors on one X screen, as a desktop with two heads shows them.
    for name, (x, y, w, h) in zip(("left", "right"), MONITORS):
        result = s.run(["xrandr", "--setmonitor", name, f"{w}/270x{h}/200+{x}+{y}", "screen" if x == 0 else "none"])
        check(result.returncode == 0, f"xrandr --setmonitor failed: {result.stderr}")
    check("Monitors: 2" in s.run(["xrandr", "--listmonitors"]).stdout, "the X screen does not list two monitors")
    s.write_delay(0)
    for manager in (None, "openbox", "xfwm4"):
        wm = None
        if manager:
            wm = s.start([need(manager)], manager)
            check(wait_until(lambda: "_NET_SUPPORTING_WM_CHECK" in s.run(["xprop", "-root"]).stdout, 10),
                  f"{manager} did not start")
        what = f"with {manager}" if manager else "without a window manager"
        saver = start_saver(s)
        window = s.find_window("Morvelant")
        check(wait_until(lambda: window_geometry(s, window) == (0, 0, 2048, 768), 10),
              f"{what}: the saver's window is {window_geometry(s, window)}, not the whole desktop (0, 0, 2048, 768)")
        for x, y, w, h in MONITORS:
            check(wait_until(lambda: s.area(window, x, y, w, h)[0] > 0.05, 20),
                  f"{what}: no figures on the monitor at {x},{y}")
        check(s.cursor() == "hidden", f"{what}: the cursor shows over the saver")
        s.xdotool("key", "a")
        expect_status_zero(saver, saver.wait_exit(10, f"a key press {what}"), f"a key press {what}")
        if wm:
            wm.stop()
