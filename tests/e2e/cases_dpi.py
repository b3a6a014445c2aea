"""The settings dialog on screens of more dots per inch: sized by Xft.dpi where the
desktop sets it, else by what the X screen says of its size in millimetres."""

import os
import re
import subprocess

from harness import Failure, check, expect_status_zero, need, start_saver


def dialog_size(s):
    """The dialog's window as the X server has it, closed again with Escape."""
    saver = start_saver(s, "/c")
    window = s.find_window("Morvelant")
    found = re.search(r"Geometry: (\d+)x(\d+)", s.xdotool("getwindowgeometry", window))
    check(found, "xdotool told no geometry")
    s.xdotool("windowfocus", "--sync", window)
    s.xdotool("key", "Escape")
    expect_status_zero(saver, saver.wait_exit(10, "Escape in the dialog"), "Escape in the dialog")
    return int(found.group(1)), int(found.group(2))


def check_grown(size, base, ratio, what):
    # Whole-pixel fonts make the steps a little uneven: within a tenth of the ratio.
    for got, at_96, axis in ((size[0], base[0], "wide"), (size[1], base[1], "high")):
        check(abs(got / at_96 - ratio) <= 0.1 * ratio,
              f"{what}: the dialog is {got} pixels {axis}, {got / at_96:.2f} times its {at_96} at 96 dpi, not {ratio}")


def case_dialog_follows_xft_dpi(s):
    # Xvfb says 100 dpi of its screen: the nearest step is 96.
    base = dialog_size(s)
    for dpi, ratio in ((120, 1.25), (192, 2.0), (96, 1.0)):
        merged = subprocess.run([need("xrdb"), "-merge"], input=f"Xft.dpi: {dpi}\n", env=s.env(), text=True,
                                capture_output=True, timeout=30)
        check(merged.returncode == 0, f"xrdb -merge failed: {merged.stderr}")
        check_grown(dialog_size(s), base, ratio, f"Xft.dpi {dpi}")


def case_dialog_follows_screen_size(s):
    base = dialog_size(s)
    # A 4K screen of 192 dpi by its size in millimetres, on an X server of its own.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen([need("Xvfb"), "-displayfd", str(write_end), "-nolisten", "tcp", "-dpi", "192",
                             "-screen", "0", "3840x2160x24"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        number = pipe.readline().strip()
    first = s.display
    try:
        if not number:
            raise Failure("the 192-dpi Xvfb did not start")
        s.display = ":" + number.decode()
        check_grown(dialog_size(s), base, 2.0, "a 192-dpi screen")
    finally:
        s.display = first
        xvfb.terminate()
        xvfb.wait(10)
