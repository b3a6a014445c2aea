"""The saver itself: drawing, what ends it, the dialog, hack windows, screens that change."""

import configparser
import os
import time

from harness import check, expect_status_zero, one_sentence, start_saver, terminate, wait_until


def case_saver_draws(s):
    # The first step clears; the first figure comes a delay later. A long delay keeps
    # that figure off the first look at the screen however slowly a loaded machine gets there.
    s.write_delay(6000)
    saver = start_saver(s)
    s.find_window("Morvelant")
    first = s.non_black()
    check(first < 0.005, f"the screen is not black when the saver starts ({first:.4f} lit)")
    check(s.cursor() == "hidden", "the cursor shows over the saver")
    samples = [first]

    def grown():
        samples.append(s.non_black())
        return samples[-1] > first + 0.01

    check(wait_until(grown, 30, 0.5), f"no figures appeared: lit fractions {samples}")
    check(saver.alive(), "the saver ended on its own")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check(s.cursor() == "visible", "the cursor stayed hidden after the saver ended")


def saver_ended_by(s, action, description):
    saver = start_saver(s)
    s.find_window("Morvelant")
    time.sleep(1.0)
    check(saver.alive(), "the saver ended before any input (the first mouse movement must not end it)")
    action()
    expect_status_zero(saver, saver.wait_exit(5, description), description)


def case_saver_key(s):
    saver_ended_by(s, lambda: s.xdotool("key", "a"), "a key press")


def case_saver_mouse(s):
    # The first movement came when the window mapped under the pointer.
    saver_ended_by(s, lambda: s.xdotool("mousemove", "10", "10"), "the second mouse movement")


def case_saver_click(s):
    saver_ended_by(s, lambda: s.xdotool("click", "1"), "a click")


def case_saver_sigterm(s):
    saver = start_saver(s)
    s.find_window("Morvelant")
    check(s.cursor() == "hidden", "the cursor shows over the saver")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check(s.cursor() == "visible", "the cursor stayed hidden after SIGTERM")


def dialog_type(s, window, keys):
    s.xdotool("windowfocus", "--sync", window)
    # OK has the focus at first; Tab goes to Cancel, then to the delay field.
    s.xdotool("key", "--delay", "30", "Tab", "Tab", "End", *(["BackSpace"] * 8))
    s.xdotool("type", "--delay", "30", keys[0])
    s.xdotool("key", keys[1])


def read_delay(s):
    parser = configparser.ConfigParser()
    parser.optionxform = str.lower
    parser.read(s.config_file())
    for section in parser.sections():
        if section.lower() == "morvelant":
            return parser[section].get("delay")
    return None


def dialog_saves_250(s, how):
    """The dialog (`morvelant /c`) takes 250 typed into its field and Enter, and saves it."""
    saver = start_saver(s, "/c")
    window = s.find_window("Morvelant")
    dialog_type(s, window, ("250", "Return"))
    expect_status_zero(saver, saver.wait_exit(5, "Enter in the dialog"), "Enter in the dialog")
    check(read_delay(s) == "250", f"typed 250{how}, control.ini holds {read_delay(s)!r}")


def case_saver_dialog_ok(s):
    dialog_saves_250(s, "")


def case_saver_dialog_escape(s):
    saver = start_saver(s, "/C")
    window = s.find_window("Morvelant")
    dialog_type(s, window, ("99", "Escape"))
    expect_status_zero(saver, saver.wait_exit(5, "Escape in the dialog"), "Escape in the dialog")
    check(not os.path.exists(s.config_file()), "Escape wrote control.ini")


TEXT_LIBRARIES = ("libfreetype.so", "libfontconfig.so", "libpng16.so")


def text_libraries_mapped(process):
    """Which of FreeType, fontconfig and libpng the running process has mapped."""
    with open(f"/proc/{process.proc.pid}/maps") as f:
        names = {os.path.basename(fields[5]) for fields in map(str.split, f) if len(fields) > 5}
    return sorted(prefix for prefix in TEXT_LIBRARIES if any(name.startswith(prefix) for name in names))


def case_saver_opens_the_text_libraries_only_for_text(s):
    # They are opened by the first text or picture written: the saver on a display shows
    # neither, so it never maps them (nor what they bring in); the dialog opens the fonts'.
    saver = start_saver(s)
    s.find_window("Morvelant")
    check(wait_until(lambda: s.non_black() > 0.01, 30), "no figures appeared")
    mapped = text_libraries_mapped(saver)
    check(not mapped, f"the saver, which shows no text, has mapped {mapped}")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    dialog = start_saver(s, "/c")
    window = s.find_window("Morvelant")
    # (FreeType brings libpng in with it, for its colour glyphs.)
    fonts = {"libfontconfig.so", "libfreetype.so"}
    check(wait_until(lambda: fonts <= set(text_libraries_mapped(dialog)), 10),
          f"the dialog has mapped {text_libraries_mapped(dialog)} of the text libraries, not both of {sorted(fonts)}")
    dialog_type(s, window, ("99", "Escape"))
    expect_status_zero(dialog, dialog.wait_exit(5, "Escape in the dialog"), "Escape in the dialog")


def case_saver_dialog_without_freetype(s):
    # The font engine opens FreeType with the dialog's first text: where it cannot, the
    # dialog still comes, its text drawn as boxes, and stderr says why.
    libraries = os.path.join(s.temp, "lib")
    os.makedirs(libraries)
    with open(os.path.join(libraries, "libfreetype.so.6"), "wb") as broken:
        broken.write(b"not a library")
    dialog = start_saver(s, "/c", LD_LIBRARY_PATH=libraries)
    window = s.find_window("Morvelant")
    check(wait_until(lambda: "FreeType could not be opened" in dialog.stderr(), 10),
          f"the dialog did not say that FreeType could not be opened: {dialog.stderr()!r}")
    check(dialog.alive(), "the dialog ended without FreeType")
    dialog_type(s, window, ("99", "Escape"))
    expect_status_zero(dialog, dialog.wait_exit(5, "Escape in the dialog"), "Escape in the dialog")


def case_saver_compose_table_only_for_the_dialog(s):
    # A hack's run takes no text, so the X input method SDL opens for it gets no compose
    # table (for a UTF-8 locale about half a megabyte); the dialog's reads the user's.
    # The user's here is a named pipe: a reader of it shows, and one would wait for a writer.
    compose = os.path.join(s.temp, "Compose")
    os.mkfifo(compose)

    def reader_came():
        try:
            os.close(os.open(compose, os.O_WRONLY | os.O_NONBLOCK))  # the reader gets its end of file
            return True
        except OSError:
            return False

    env = {"XCOMPOSEFILE": compose, "LC_ALL": "C.UTF-8"}
    saver = start_saver(s, "--root", **env)
    check(wait_until(lambda: s.non_black() > 0.01, 30), "the saver on the root drew nothing")
    check(not reader_came(), "the saver on the root reads the compose table")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    dialog = start_saver(s, "/c", **env)
    check(wait_until(reader_came, 10), "the dialog did not read the compose table")
    window = s.find_window("Morvelant")
    dialog_type(s, window, ("99", "Escape"))
    expect_status_zero(dialog, dialog.wait_exit(5, "Escape in the dialog"), "Escape in the dialog")


def case_saver_hack_window(s):
    window = s.window(640, 480, 100, 100)
    saver = start_saver(s, "--root", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.01, 10), "the hack drew nothing into its window")
    s.xdotool("mousemove", "200", "200", "key", "a", "click", "1", "mousemove", "300", "300")
    time.sleep(1.0)
    check(saver.alive(), "the hack ended on its own")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_two_hacks(s):
    # One copy per XScreenSaver window, as on two monitors: each draws into its own.
    left = s.window(400, 300, 0, 0)
    right = s.window(400, 300, 500, 0)
    savers = [start_saver(s, "--root", "--window-id", w) for w in (left, right)]
    for window in (left, right):
        check(wait_until(lambda: s.non_black(window) > 0.01, 10), f"the hack in {window} drew nothing")
    for saver in savers:
        check(saver.alive(), "a hack ended on its own")
        expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_no_display(s):
    saver = start_saver(s, DISPLAY=":987")
    one_sentence(saver, saver.wait_exit(10, "a display that is not there"), "cannot open the display :987")


def case_saver_follows_resize(s):
    window = s.window(640, 360, 0, 0)
    saver = start_saver(s, "--root", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.05, 10), "the hack drew nothing into its window")
    s.xdotool("windowsize", window, "1200", "700")
    asked = time.monotonic()
    # The new area: right of and below the first 640 x 360.
    check(wait_until(lambda: s.area(window, 700, 0, 500, 700)[0] > 0.05 and s.area(window, 0, 400, 640, 300)[0] > 0.05,
                     10), "no figures in the window's new area")
    print(f"figures in the new area {1000 * (time.monotonic() - asked):.0f} ms after the resize")
    check(saver.alive(), "the hack ended on the resize")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_xrandr_fb(s):
    # The hack on the root window; the screen shrinks and its only output goes off.
    saver = start_saver(s, "--root")
    check(wait_until(lambda: s.non_black() > 0.05, 10), "nothing was drawn into the root window")
    s.run(["xrandr", "--output", "screen", "--off"])
    s.run(["xrandr", "--fb", "960x540"])
    check("960x540" in s.run(["xdpyinfo"]).stdout, "xrandr did not make the screen 960 x 540")
    time.sleep(1.5)
    check(saver.alive(), f"the hack ended when the output went off: {saver.stderr()}")
    # Still drawing: the picture keeps changing.
    before = s.non_black()
    check(wait_until(lambda: abs(s.non_black() - before) > 0.001, 10), "the hack stopped drawing")
    # A hack started now, as the daemon starts one after such a change, runs too.
    window = s.window(320, 200, 10, 10)
    late = start_saver(s, "--root", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.05 or not late.alive(), 10) and late.alive(),
          f"a hack started with no active output did not draw: {late.stderr()}")
    expect_status_zero(late, terminate(late), "SIGTERM")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_preview(s):
    # The settings program's preview: a small child of another window, with --window-id.
    parent = s.window(400, 300, 50, 50)
    child = s.window(160, 120, 20, 20, parent)
    saver = start_saver(s, "--root", "--window-id", child)
    check(wait_until(lambda: s.non_black(child) > 0.05, 10), "the hack drew nothing into the preview pane")
    check(s.area(parent, 200, 160, 200, 140)[0] == 0, "the hack drew outside its preview pane")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_delay_option(s):
    s.write_delay(1500)
    path = s.config_file()
    before = (open(path, "rb").read(), os.stat(path).st_mtime_ns)
    window = s.window(320, 240, 0, 0)
    # At 1500 ms a step, two seconds bring two figures; --delay 0 fills the window.
    saver = start_saver(s, "--root", "--delay", "0", XSCREENSAVER_WINDOW=window)
    check(wait_until(lambda: s.non_black(window) > 0.6, 10), "--delay 0 did not draw at full speed")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    check((open(path, "rb").read(), os.stat(path).st_mtime_ns) == before, "--delay changed the settings file")
    bad = s.run([s.saver, "--delay", "fast"])
    check(bad.returncode == 2 and "--delay" in bad.stderr, f"--delay fast was not refused: {bad.stderr!r}")


def case_saver_fps(s):
    window = s.window(640, 360, 0, 0)
    saver = start_saver(s, "-root", "-fps", XSCREENSAVER_WINDOW=window)
    corner = (0, 300, 200, 60)
    check(wait_until(lambda: s.area(window, *corner)[1] > 0.01, 10), "no frame rate in the bottom-left corner")
    # The text is the host's: no white anywhere else (the figures' colours stop at 254).
    check(s.area(window, 0, 0, 640, 290)[1] == 0 and s.area(window, 200, 290, 440, 70)[1] == 0,
          "white pixels outside the frame rate's corner")
    # Under and around the text the picture shows and keeps changing.
    looks = set()
    check(wait_until(lambda: looks.add(s.area(window, *corner)) or len(looks) > 3, 10),
          "the corner under the frame rate does not change")
    # Figures pile up from a seed of the real clock: wait for enough of them to reach the corner.
    def picture_shows():
        lit, white = s.area(window, *corner)
        return lit - white > 0.05

    check(wait_until(picture_shows, 10), "the picture does not show around the frame rate")
    expect_status_zero(saver, terminate(saver), "SIGTERM")


def case_saver_dialog_french(s):
    result = s.run(["setxkbmap", "fr"])
    check(result.returncode == 0, f"setxkbmap fr failed: {result.stderr}")
    dialog_saves_250(s, " on a French layout")


def case_saver_command_line(s):
    for args in (["--help"], ["-h"]):
        result = s.run([s.saver, *args])
        check(result.returncode == 0 and result.stdout.startswith("usage: morvelant"),
              f"{args[0]}: status {result.returncode}, stdout {result.stdout!r}")
    result = s.run([s.saver, "--version"])
    check(result.returncode == 0 and result.stdout.startswith("morvelant "), f"--version: {result.stdout!r}")
    for option in ("--bogus", "-x"):
        result = s.run([s.saver, option])
        check(result.returncode == 2 and result.stderr == f"morvelant: unknown option '{option}'; see --help\n",
              f"{option}: status {result.returncode}, stderr {result.stderr!r}")
    # None of these opened a window.
    found = s.run(["xdotool", "search", "--name", "^Morvelant$"]).stdout.split()
    check(not found, "a window was opened by --help, --version or an unknown option")
    for tool in ("morvelant-record", "morvelant-figures", "morvelant-rc"):
        path = {"morvelant-record": "tools/record", "morvelant-figures": "tools/figures", "morvelant-rc": "tools/rc"}
        program = os.path.join(s.build, path[tool], tool)
        result = s.run([program, "--bogus"])
        check(result.returncode == 2 and result.stderr == f"{tool}: unknown option '--bogus'; see --help\n",
              f"{tool} --bogus: {result.returncode} {result.stderr!r}")
        result = s.run([program, "--version"])
        check(result.returncode == 0 and result.stdout.startswith(f"{tool} "), f"{tool} --version: {result.stdout!r}")
    # -display names the display; the options every hack takes change nothing.
    saver = start_saver(s, "-display", s.display, "-install", "-visual", "default", "-window", "-mono", DISPLAY="")
    s.find_window("Morvelant")
    expect_status_zero(saver, terminate(saver), "SIGTERM")
    result = s.run([s.saver, "-display", ""])
    check(result.returncode == 2 and "display name" in result.stderr and "empty" in result.stderr
          and result.stderr.count("\n") == 1, f"-display '': status {result.returncode}, stderr {result.stderr!r}")
    result = s.run([s.saver], DISPLAY="")
    text = result.stderr.strip()
    check(result.returncode == 1 and text.count("\n") == 0 and "morvelant-record" in text and "display" in text,
          f"no display: status {result.returncode}, stderr {result.stderr!r}")


def case_saver_display_lost(s):
    # The X server goes away under a running saver: it ends (the connection is all it
    # had) and leaves no instance lock file behind.
    runtime = os.path.join(s.temp, "runtime")
    os.makedirs(runtime, mode=0o700)
    saver = start_saver(s, XDG_RUNTIME_DIR=runtime)
    s.find_window("Morvelant")
    locks = lambda: [name for name in os.listdir(runtime) if name.endswith(".lock")]
    check(wait_until(lambda: len(locks()) == 1, 5), f"the running saver holds no lock file in {runtime}: {locks()}")
    s.xvfb.kill()
    s.xvfb.wait(5)
    s.xvfb = None
    status = saver.wait_exit(5, "the X server went away")
    check(status != 0, "the saver reported success after losing its display")
    check(locks() == [], f"the saver left its lock file behind: {locks()}")


