"""The saver in a Wayland session: weston, nested in the case's Xvfb, with Xwayland and without."""

import os

from cases_saver import read_delay
from harness import Weston, check, expect_status_zero, need, start_saver, wait_until


def saver_up(s, weston, saver, what):
    """Waits until the saver covers weston's output (its desktop is mostly lit) and has
    drawn two figures since, the second a delay (1500 ms) after the first; false if the
    saver ended first."""
    looks = []
    check(wait_until(lambda: not saver.alive() or looks.append(s.non_black(weston.output)) or looks[-1] < 0.4, 20),
          f"{what}: the saver did not cover weston's output")
    for _ in range(2):
        looks.append(looks[-1])
        check(wait_until(lambda: not saver.alive() or looks.append(s.non_black(weston.output)) or looks[-1] != looks[-2],
                         20), f"{what}: the saver draws nothing")
    return saver.alive()


def desktop_back(s, weston):
    check(wait_until(lambda: s.non_black(weston.output) > 0.5, 20), "weston's desktop did not come back")


def case_xwayland_only_the_users_movements(s):
    # The compositor maps, moves and raises the new window under a still pointer; the
    # X pointer reports that come of it are no movement of the user's.
    s.write_delay(1500)
    with Weston(s, xwayland=True) as weston:
        weston.point(600, 400)
        for start in range(20):
            saver = start_saver(s, **weston.xwayland_env())
            check(saver_up(s, weston, saver, f"start {start + 1}"), f"start {start + 1} of 20: the saver ended with no input, status "
                  f"{saver.proc.returncode}; stderr:\n{saver.stderr()}")
            if start == 18:
                # A real movement, as Xwayland's X clients see one: a short stroke, as a
                # hand makes, over the saver's window. It starts in the screen's middle:
                # a loaded compositor may not yet have told Xwayland where its pointer
                # is, which Xwayland then keeps where the last window left it, maybe
                # outside this one.
                for args in (["mousemove", "512", "384"], *[["mousemove_relative", "--", "15", "10"]] * 3):
                    result = s.run(["xdotool", *args], DISPLAY=weston.xdisplay)
                    check(result.returncode == 0, f"xdotool on Xwayland failed: {result.stderr}")
                expect_status_zero(saver, saver.wait_exit(10, "a movement of the pointer"), "a movement")
            else:
                s.xdotool("key", "a")
                expect_status_zero(saver, saver.wait_exit(10, f"a key press (start {start + 1})"), "a key press")
            desktop_back(s, weston)


# ---- Native Wayland: SDL's Wayland driver, no X display at all ---------------------------

BELOW_PANEL = (0, 40, 1024, 728)  # weston's output under the desktop shell's panel


def cursor_shows(s, weston):
    """The compositor's cursor is the only pure white below the panel (figures stop at 254)."""
    return s.area(weston.output, *BELOW_PANEL)[1] > 0


def case_wayland_saver(s):
    s.write_delay(1500)
    with Weston(s) as weston:
        weston.point(500, 400)
        weston.nudge()
        check(wait_until(lambda: cursor_shows(s, weston), 10), "weston shows no cursor over its desktop")
        focus_thief = []

        def steal_focus():
            focus_thief.append(s.start([need("weston-flower")], "weston-flower", **weston.wayland_env()))

        endings = (("a key press", lambda: s.xdotool("key", "a")),
                   ("a click", lambda: s.xdotool("click", "1")),
                   # The first movement came when the window appeared under the pointer.
                   ("a movement of the pointer", weston.nudge),
                   ("the loss of the focus to a new window", steal_focus))
        for what, action in endings:
            saver = start_saver(s, **weston.wayland_env())
            check(saver_up(s, weston, saver, what), f"the saver ended with no input; stderr:\n{saver.stderr()}")
            check(not cursor_shows(s, weston), "the cursor shows over the saver")
            action()
            expect_status_zero(saver, saver.wait_exit(10, what), what)
            check(saver.stderr() == "", f"the saver printed something: {saver.stderr()!r}")
            for thief in focus_thief:
                thief.stop()
            desktop_back(s, weston)


# The dialog's caption when it has the keyboard: libdecor's title bar, or the
# platform's own active caption (navy) when it draws its own.
ACTIVE_CAPTION = {True: "080706", False: "000080"}


def black_pixels(s, weston):
    """The dialog's text and lines: the desktop and panel under weston show no pure black."""
    return int(s.helper_value("colour", weston.output, "000000"))


def open_dialog(s, weston, what, plugins, delay):
    """Starts `morvelant /c` with `delay` saved and waits until the dialog shows and has
    the keyboard (a key typed sooner goes nowhere)."""
    s.write_delay(delay)
    dialog = start_saver(s, "/c", LIBDECOR_PLUGIN_DIR=plugins, **weston.wayland_env())
    # The dialog shows on the desktop: weston's output changes where it opens.
    desktop = s.non_black(weston.output)
    check(wait_until(lambda: s.non_black(weston.output) != desktop or not dialog.alive(), 20)
          and dialog.alive(), f"{what}: no dialog showed; stderr:\n{dialog.stderr()}")
    caption = ACTIVE_CAPTION[plugins is None]
    check(wait_until(lambda: int(s.helper_value("colour", weston.output, caption)) > 2000 or not dialog.alive(), 20)
          and dialog.alive(), f"{what}: the dialog's caption never showed it active ({caption}); stderr:\n"
          f"{dialog.stderr()}")
    return dialog


def case_wayland_dialog(s):
    # With libdecor's plugin, as the package recommends, and without it: then the
    # dialog draws its own caption (navy, as the platform's active caption) and
    # nothing is said on stderr.
    empty = os.path.join(s.temp, "no-plugins")
    os.makedirs(empty)
    with Weston(s) as weston:
        # Over the panel, where no dialog opens: the cursor looks the same whatever opens.
        weston.point(512, 16)
        for what, plugins in (("with libdecor's plugin", None), ("without libdecor's plugin", empty)):
            # How the dialog looks holding 250 with OK's focus, as it opens with 250 saved:
            # its black pixels once they stand still (no caret blinks in the field).
            dialog = open_dialog(s, weston, what, plugins, 250)
            looks = []
            check(wait_until(lambda: looks.append(black_pixels(s, weston)) or looks[-4:] == looks[-1:] * 4, 20, 0.2),
                  f"{what}: the dialog holding 250 never stood still: black pixels {looks[-8:]}")
            holding_250 = looks[-1]
            s.xdotool("key", "Escape")
            expect_status_zero(dialog, dialog.wait_exit(10, f"Escape in the dialog {what}"), "Escape in the dialog")
            check(dialog.stderr() == "", f"{what}: the dialog printed something: {dialog.stderr()!r}")
            desktop_back(s, weston)

            dialog = open_dialog(s, weston, what, plugins, 0)
            # OK has the focus at first, Tab Tab the delay; after the typing Tab goes on to OK.
            s.xdotool("key", "--delay", "50", "Tab", "Tab", "End", *(["BackSpace"] * 8))
            s.xdotool("type", "--delay", "50", "250")
            s.xdotool("key", "Tab")
            seen = []
            check(wait_until(lambda: seen.append(black_pixels(s, weston)) or seen[-1] == holding_250, 20),
                  f"{what}: the field never showed the 250 typed: black pixels {seen[-4:]}, {holding_250} "
                  f"holding 250; stderr:\n{dialog.stderr()}")
            s.xdotool("key", "Return")
            expect_status_zero(dialog, dialog.wait_exit(10, f"Enter in the dialog {what}"), "Enter in the dialog")
            check(read_delay(s) == "250", f"{what}: control.ini does not hold Delay=250: {read_delay(s)!r}")
            check(dialog.stderr() == "", f"{what}: the dialog printed something: {dialog.stderr()!r}")
            desktop_back(s, weston)


def case_wayland_idle_command(s):
    # What a Wayland session's idle tool does after its timeout (swayidle -w timeout 300
    # 'morvelant'): the command through sh, in the session's environment. weston 10 has
    # no idle protocol for swayidle itself, so the case runs the command as it would.
    s.write_delay(1500)
    path = os.path.dirname(s.saver) + os.pathsep + os.environ.get("PATH", "")
    with Weston(s, xwayland=True) as weston:
        weston.point(500, 400)
        sessions = (("a Wayland session with Xwayland (DISPLAY set)", weston.xwayland_env()),
                    ("a Wayland session without X", {**weston.wayland_env(), "SDL_VIDEODRIVER": None}))
        for what, env in sessions:
            saver = s.start(["sh", "-c", "morvelant"], "sh -c morvelant", PATH=path, **env)
            check(saver_up(s, weston, saver, what), f"{what}: the saver ended with no input; stderr:\n{saver.stderr()}")
            s.xdotool("key", "a")
            expect_status_zero(saver, saver.wait_exit(10, f"a key press in {what}"), f"a key press in {what}")
            check(saver.stderr() == "", f"{what}: the saver printed something: {saver.stderr()!r}")
            desktop_back(s, weston)
