#!/usr/bin/env python3
"""The committed pictures are what their commands draw.

    check_pictures.py --readme --build BUILD   every picture in README.md: its caption's
        morvelant-record command, run again with BUILD's recorder, draws those pixels,
        and docs/regenerate.sh runs that same command
    check_pictures.py --icons                  tools/icon/make_icon.py draws the committed
        .ico byte for byte and the theme's PNG pictures pixel for pixel
"""
import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Imported from the source tree, which a test run leaves as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngread  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICON_SIZES = (16, 32, 48, 256)
PICTURE = re.compile(r"^!\[[^\]]*\]\((docs/[^)\s]+\.png)\)\s*$")
COMMAND = re.compile(r"`(morvelant-record [^`]+)`")
# A plot of measurements cannot be drawn again to the pixel; its caption must name
# the command that measures and draws it.
MEASURED = re.compile(r"`(make bench-compare)`")


def captions(readme):
    """(picture, caption command) for each picture line, the command taken from the
    caption: the paragraph that follows it."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    found = []
    for i, line in enumerate(lines):
        match = PICTURE.match(line)
        if not match:
            continue
        rest = lines[i + 1:]
        while rest and not rest[0].strip():
            rest = rest[1:]
        caption = []
        for l in rest:
            if not l.strip() or PICTURE.match(l):
                break
            caption.append(l.strip())
        text = " ".join(caption)
        command = COMMAND.search(text)
        measured = MEASURED.search(text)
        found.append((match.group(1), command.group(1) if command else measured.group(1) if measured else None))
    return found


def check_readme(build):
    problems = []
    recorder = os.path.join(build, "tools/record/morvelant-record")
    with open(os.path.join(SOURCE, "docs/regenerate.sh"), encoding="utf-8") as f:
        script = [line.strip() for line in f]
    pictures = captions(os.path.join(SOURCE, "README.md"))
    if not pictures:
        problems.append("README.md shows no pictures from docs/")
    committed = {f"docs/{name}" for name in os.listdir(os.path.join(SOURCE, "docs")) if name.endswith(".png")}
    unshown = committed - {picture for picture, _ in pictures}
    if unshown:
        problems.append(f"docs/ holds pictures the README does not show: {sorted(unshown)}")
    with tempfile.TemporaryDirectory(prefix="morvelant-pictures-") as temp:
        for picture, command in pictures:
            if command is None:
                problems.append(f"{picture}: its caption names no morvelant-record (or make bench-compare) command")
                continue
            if MEASURED.fullmatch(f"`{command}`"):
                print(f"{picture}: a measurement, drawn by `{command}`")
                continue
            argv = shlex.split(command)
            if argv.count(picture) != 1:
                problems.append(f"{picture}: its caption's command `{command}` does not write it")
                continue
            if command not in script:
                problems.append(f"{picture}: docs/regenerate.sh does not run `{command}`")
            drawn = os.path.join(temp, os.path.basename(picture))
            argv = [recorder] + [drawn if a == picture else a for a in argv[1:]]
            result = subprocess.run(argv, capture_output=True, text=True, cwd=temp)
            if result.returncode != 0:
                problems.append(f"{picture}: `{command}` failed ({result.returncode}): {result.stderr.strip()}")
                continue
            difference = pngread.difference(os.path.join(SOURCE, picture), drawn)
            if difference:
                problems.append(f"{picture}: `{command}` draws another picture: {difference}")
            else:
                print(f"{picture}: `{command}` draws it again")
    return problems


def check_icons():
    problems = []
    generator = os.path.join(SOURCE, "tools/icon/make_icon.py")
    with tempfile.TemporaryDirectory(prefix="morvelant-icons-") as temp:
        ico = os.path.join(temp, "morvelant.ico")
        subprocess.run([sys.executable, generator, ico], check=True)
        with open(ico, "rb") as a, open(os.path.join(SOURCE, "module/morvelant.ico"), "rb") as b:
            if a.read() != b.read():
                problems.append("make_icon.py draws another module/morvelant.ico")
        for n in ICON_SIZES:
            png = os.path.join(temp, f"{n}.png")
            subprocess.run([sys.executable, generator, "--png", str(n), png], check=True)
            difference = pngread.difference(os.path.join(SOURCE, f"dist/icons/{n}x{n}/morvelant.png"), png)
            if difference:
                problems.append(f"make_icon.py --png {n}: {difference}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--readme", action="store_true")
    what.add_argument("--icons", action="store_true")
    parser.add_argument("--build")
    args = parser.parse_args()
    if args.readme and not args.build:
        parser.error("--readme needs --build")
    problems = check_readme(os.path.abspath(args.build)) if args.readme else check_icons()
    for problem in problems:
        print(f"FAIL: {problem}")
    if problems:
        sys.exit(f"{len(problems)} pictures are not what their commands draw")


if __name__ == "__main__":
    main()
