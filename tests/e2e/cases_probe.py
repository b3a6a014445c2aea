"""The SDL host alone, driven through the probe (sdl_probe)."""

import signal

from harness import check, expect_status_zero, one_sentence, terminate, wait_until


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



def case_probe_failures(s):
    probe = s.start([s.probe], DISPLAY=":987")
    one_sentence(probe, probe.wait_exit(10, "a display that is not there"), "cannot open the display :987")
    probe = s.start([s.probe, "--window-id", "0x7fffff0"])
    one_sentence(probe, probe.wait_exit(10, "a window that is not there"), "0x7fffff0")
    probe = s.start([s.probe, "--window-id", "nonsense"])
    one_sentence(probe, probe.wait_exit(10, "a bad window id"), "nonsense")


# ---- The saver itself ------------------------------------------------------------------------

