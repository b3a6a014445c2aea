"""What reaches the X server: the screen shows exactly the saver's pixels."""

import os

from harness import check, expect_status_zero, start_saver, terminate, wait_until


def case_display_root_shows_the_surface(s):
    # Delay 0: a thousand steps a second against sixty uploads, so the last steps
    # before the end are still waiting for theirs when SIGTERM comes. The root
    # keeps the last picture; it must be every pixel the saver drew for its window.
    picture = os.path.join(s.temp, "surface")
    saver = start_saver(s, "--root", "--delay", "0", MORVELANT_SURFACE_DUMP=picture)
    check(wait_until(lambda: s.non_black() > 0.2, 20, 0.2), "the saver drew little or nothing on the root")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check(os.path.exists(picture), f"the saver wrote no picture of its window; stderr:\n{saver.stderr()}")
    differ = int(s.helper_value("same", picture))
    check(differ == 0, f"{differ} pixels of the root differ from the saver's own (-1: not the same size)")
