"""The saver in a Wayland session: weston, nested in the case's Xvfb, with Xwayland and without."""

from harness import Weston, check, expect_status_zero, start_saver, wait_until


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
                # A real movement, as Xwayland's X clients see one.
                result = s.run(["xdotool", "mousemove_relative", "--", "40", "30"], DISPLAY=weston.xdisplay)
                check(result.returncode == 0, f"xdotool on Xwayland failed: {result.stderr}")
                expect_status_zero(saver, saver.wait_exit(10, "a movement of the pointer"), "a movement")
            else:
                s.xdotool("key", "a")
                expect_status_zero(saver, saver.wait_exit(10, f"a key press (start {start + 1})"), "a key press")
            desktop_back(s, weston)
