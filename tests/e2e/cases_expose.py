"""What another window uncovers shows the saver's picture again, in every placement."""

import os

from harness import check, expect_status_zero, start_saver, terminate, wait_until

COVER = (100, 100, 800, 560)  # x, y, width, height, on the saver's window: most of it


def uncovered_area_painted_again(s, args, window=None):
    """`window`: the X window the saver draws into (None: the root, or its own over all of it)."""
    # Only the timer's figures, one each 2 s: an area not painted again stays as the
    # cover left it, but for the few that fall on it.
    saver = start_saver(s, *args, "--delay", "65535")
    if not args:
        s.find_window("Morvelant")
    shown = s.root() if window is None else window
    for attempt in range(3):
        check(wait_until(lambda: s.area(shown, *COVER)[0] > 0.1 or not saver.alive(), 40, 0.2) and saver.alive(),
              f"the saver drew little into the area to be covered; stderr:\n{saver.stderr()}")
        if cover_and_uncover(s, shown):
            break
    else:
        check(False, "the saver cleared its picture in each of three tries")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def cover_and_uncover(s, shown):
    """True when the area showed its figures again; false when the saver cleared the
    whole picture meanwhile (two times in a hundred a step), so nothing can be told."""
    kept = os.path.join(s.temp, "kept")
    s.helper_value("keep", shown, *map(str, COVER), kept)
    lit = s.area(shown, *COVER)[0] * COVER[2] * COVER[3]
    # Another program's window over the area, black like what the server leaves behind it.
    x, y, width, height = COVER
    cover = s.start([s.helper, "window", str(width), str(height), str(x), str(y)], "cover")
    check(wait_until(lambda: cover.output() and s.area(shown, *COVER)[0] == 0, 10), "the cover did not show")
    cover.stop()
    # The figures come back with the next paint; the ones drawn since only add to them
    # (their black outlines aside).
    lost = []
    cleared = []
    painted = wait_until(lambda: lost.append(int(s.helper_value("lost", shown, *map(str, COVER), kept))) or
                         lost[-1] < 0.05 * lit or cleared.append(s.non_black(shown) < 0.01) or cleared[-1], 10)
    if cleared and cleared[-1]:
        return False
    check(painted, f"{lost[-1]} of the area's {lit:.0f} lit pixels stay black once uncovered")
    check(s.area(shown, *COVER)[1] == 0, "the uncovered area shows pure white (the root's background)")
    return True


def case_expose_root(s):
    uncovered_area_painted_again(s, ["--root"])


def case_expose_window_id(s):
    # As XScreenSaver's daemon does: a window of another client's, handed over by id.
    window = s.window(1024, 768, 0, 0)
    uncovered_area_painted_again(s, ["--root", "--window-id", window], window)


def case_expose_own_window(s):
    uncovered_area_painted_again(s, [])
