#!/usr/bin/env python3
"""Checks that the programs' command lines and their documents agree.

    check_command_line.py --build BUILD

- every option of the README's table of the saver's options, and of its manual
  page, is in `morvelant --help` in both spellings (one dash and two), and
  --help lists none that the two documents leave out;
- every option of a tool's --help is in its manual page, and the other way round;
- a bad value exits 2 with one line on stderr that names the program, and the
  same option with a good value goes on (to the missing display's 1).
"""
import argparse
import os
import re
import subprocess
import sys

# Imported from the source tree, which a test run leaves as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import check, finish  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NO_DISPLAY = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW")}
# Every program has these; the documents list them apart from the options.
COMMON = {"help", "h", "version"}

def run(argv):
    return subprocess.run(argv, capture_output=True, text=True, env=NO_DISPLAY, timeout=60)


def names(text):
    """The option names a text spells, without their dashes: {"root", "window-id"}."""
    return {m.group(1) for m in re.finditer(r"(?<![\w/-])--?([a-z][a-z-]*[a-z]|[a-z])(?![\w-])", text)}


def spellings(text):
    """Each spelling a text uses, dashes included: {"-root", "--root"}."""
    return {m.group(0) for m in re.finditer(r"(?<![\w/-])--?[a-z][a-z-]*(?![\w-])", text)}


def readme_saver_options():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    table = readme.split("| option | what it does |", 1)[1].split("\n\n", 1)[0]
    cells = [line.split("|")[1] for line in table.splitlines()[2:] if line.startswith("|")]
    return set().union(*(names(" ".join(re.findall(r"`([^`]*)`", cell))) for cell in cells))


def manual_options(page):
    """The names that head the entries of a manual page's OPTIONS section."""
    with open(os.path.join(SOURCE, "dist", page), encoding="utf-8") as f:
        text = f.read().replace("\\-", "-")
    section = text.split(".SH OPTIONS", 1)[1].split("\n.SH ", 1)[0]
    heads = re.findall(r"^\.TP\n(.*)$", section, re.M)
    return set().union(*(names(re.sub(r'\\f[BIRP]|"', " ", head)) for head in heads))


def help_text(program):
    result = run([program, "--help"])
    check(result.returncode == 0, f"{program} --help exited {result.returncode}")
    return result.stdout.split("\noptions:\n", 1)[-1]


def check_saver(build):
    saver = os.path.join(build, "shell/morvelant")
    listed = help_text(saver)
    in_help = names(listed)
    typed = spellings(listed)
    readme, manual = readme_saver_options(), manual_options("morvelant.6")
    check(readme, "found no options in the README's table")
    for name in sorted((readme | manual) - COMMON):
        for spelling in (f"-{name}", f"--{name}"):
            check(spelling in typed, f"morvelant --help does not list {spelling}, which its documents name")
    check(not (in_help - COMMON) - readme, f"--help lists {sorted((in_help - COMMON) - readme)}, the README does not")
    check(not (in_help - COMMON) - manual, f"--help lists {sorted((in_help - COMMON) - manual)}, the manual does not")


def check_tool(build, folder, name):
    program = os.path.join(build, "tools", folder, name)
    in_help = names(help_text(program)) - COMMON
    manual = manual_options(f"{name}.1") - COMMON
    check(in_help == manual, f"{name}: --help lists {sorted(in_help - manual)} beyond its manual page, "
                             f"the page {sorted(manual - in_help)} beyond --help")


# program, arguments, exit status (2: a bad value; anything else: the value was taken)
VALUES = [
    ("shell/morvelant", ["--window-id", "0xZZ"], 2),
    ("shell/morvelant", ["-window-id", "0"], 2),
    ("shell/morvelant", ["--window-id=-5"], 2),
    ("shell/morvelant", ["--window-id", "12abc"], 2),
    ("shell/morvelant", ["--window-id", "0x400008"], 1),
    ("shell/morvelant", ["-window-id", "4194312"], 1),
    ("shell/morvelant", ["--delay", "fast"], 2),
    ("shell/morvelant", ["-delay", "65536"], 2),
    ("shell/morvelant", ["--delay", "-1"], 2),
    ("shell/morvelant", ["--delay", "65535"], 1),
    ("shell/morvelant", ["--delay"], 2),
    ("shell/morvelant", ["--display="], 2),
    ("shell/morvelant", ["-visual"], 2),
    ("shell/morvelant", ["-visual", "default", "-install", "-window", "-mono"], 1),
    ("tools/record/morvelant-record", ["--size", "0x0"], 2),
    ("tools/record/morvelant-record", ["--seed", "-1"], 2),
    ("tools/record/morvelant-record", ["--seconds", "soon"], 2),
    ("tools/record/morvelant-record", ["--delay", "65536"], 2),
    ("tools/record/morvelant-record", ["--dpi", "0"], 2),
    ("tools/record/morvelant-record", ["--dpi", "1001"], 2),
    ("tools/record/morvelant-record", ["--dpi", "high"], 2),
    ("tools/figures/morvelant-figures", ["--seed", "1", "--size", "0x5", "--steps", "1"], 2),
    ("tools/figures/morvelant-figures", ["--seed", "x", "--size", "5x5", "--steps", "1"], 2),
    ("tools/figures/morvelant-figures", ["--seed", "1", "--size", "5x5", "--steps", "1"], 0),
]


def check_values(build):
    for path, args, status in VALUES:
        program = os.path.join(build, path)
        result = run([program, *args])
        name = os.path.basename(program)
        said = f"{name} {' '.join(args)}: exit {result.returncode}, stderr {result.stderr!r}"
        check(result.returncode == status, said)
        if status == 2:
            lines = result.stderr.splitlines()
            check(len(lines) == 1 and lines[0].startswith(f"{name}: "), f"not one line naming the program: {said}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    build = os.path.abspath(parser.parse_args().build)
    check_saver(build)
    check_tool(build, "record", "morvelant-record")
    check_tool(build, "figures", "morvelant-figures")
    check_values(build)
    finish("the command lines and their documents agree")


if __name__ == "__main__":
    main()
