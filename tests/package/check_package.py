#!/usr/bin/env python3
"""Checks the Debian package and `cmake --install`.

    check_package.py --build BUILD   packages BUILD with cpack into a temporary folder,
                                     checks that package, and installs BUILD twice
                                     (two prefixes) to check the install-time paths
    check_package.py --deb FILE      checks a package made by `make package`

The package must hold exactly the expected files, the hack as a relative link to
the saver, a stripped saver, desktop entries that name the installed paths and the
theme icon, icons of the sizes their folders say, and lintian must report no error.
"""
import argparse
import configparser
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

# Imported from the source tree, which a test run leaves as it found it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngread  # noqa: E402
from checks import check, finish  # noqa: E402

ICON_SIZES = (16, 32, 48, 256)
# Each installed program and its manual page's section.
PROGRAMS = {"morvelant": 6, "morvelant-record": 1, "morvelant-figures": 1}
EXPECTED_FILES = {
    "usr/share/xscreensaver/config/morvelant.xml",
    "usr/share/pixmaps/morvelant.ico",
    "usr/share/applications/morvelant.desktop",
    "usr/share/applications/screensavers/morvelant.desktop",
    "usr/share/doc/morvelant/copyright",
    "usr/share/doc/morvelant/changelog.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/morvelant.png" for n in ICON_SIZES} \
  | {f"usr/bin/{name}" for name in PROGRAMS} | {f"usr/share/man/man{n}/{name}.{n}.gz" for name, n in PROGRAMS.items()}
# Commands the README names that the build makes but nobody installs, and why.
BUILD_ONLY_COMMANDS = {
    "morvelant-rc": "the resource compiler the build runs",
    "morvelant-bench-compare": "built and run by make bench-compare",
}
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXPECTED_LINKS = {"usr/libexec/xscreensaver/morvelant": "../../bin/morvelant"}

def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Desktop Entry"]


def check_tree(root, prefix, theme_icon):
    """What an installation under root + prefix must hold, whoever made it."""
    rel = prefix.strip("/")
    saver = os.path.join(root, rel, "bin/morvelant")
    hack = os.path.join(root, rel, "libexec/xscreensaver/morvelant")
    check(os.path.islink(hack), f"{hack} is not a link")
    if os.path.islink(hack):
        target = os.readlink(hack)
        check(not os.path.isabs(target), f"the hack links to the absolute {target}")
        check(os.path.realpath(hack) == os.path.realpath(saver), f"the hack links to {target}, not to the saver")
    data = os.path.join(root, rel, "share")
    menu = desktop_entry(os.path.join(data, "applications/morvelant.desktop"))
    check(menu.get("Exec") == f"{prefix}/bin/morvelant /c", f"the menu entry runs {menu.get('Exec')!r}")
    icon = menu.get("Icon", "")
    if theme_icon:
        check(icon == "morvelant", f"the menu entry's icon is {icon!r}, not the theme's morvelant")
    else:
        check(icon.startswith(prefix + "/") and os.path.isfile(root + icon),
              f"the menu entry's icon {icon!r} is not a file of the installation under {prefix}")
    saver_entry = desktop_entry(os.path.join(data, "applications/screensavers/morvelant.desktop"))
    check(saver_entry.get("Exec") == f"{prefix}/libexec/xscreensaver/morvelant --root",
          f"the screensavers entry runs {saver_entry.get('Exec')!r}")
    check(saver_entry.get("Icon") == icon, "the two entries name different icons")
    for n in ICON_SIZES:
        png = os.path.join(data, f"icons/hicolor/{n}x{n}/apps/morvelant.png")
        width, height, channels, _ = pngread.read(png)
        check((width, height, channels) == (n, n, 4), f"{png} is {width} x {height} with {channels} channels")
    check_xscreensaver_page(os.path.join(data, "xscreensaver/config/morvelant.xml"))
    pages = []
    for name, section in PROGRAMS.items():
        check(os.access(os.path.join(root, rel, "bin", name), os.X_OK), f"{name} is not installed as a program")
        with gzip.open(os.path.join(data, f"man/man{section}/{name}.{section}.gz"), "rt") as f:
            page = f.read()
        check(page.startswith(f".TH {name.upper()} {section} "), f"the compressed manual page is not {name}({section})")
        pages.append((f"{name}({section})", page.replace("\\-", "-")))
    # Whatever a manual page, the README or the saver's own message sends a user to is installed.
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    alone = subprocess.run([os.path.join(root, rel, "bin/morvelant")], capture_output=True, text=True,
                           env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
    check(alone.returncode == 1, f"morvelant without a display exited {alone.returncode}: {alone.stderr!r}")
    installed = set(os.listdir(os.path.join(root, rel, "bin")))
    for where, text in pages + [("README.md", readme), ("morvelant's message without a display", alone.stderr)]:
        for command in sorted(set(re.findall(r"\bmorvelant-[a-z][a-z-]*[a-z]\b", text))):
            known = command in installed or (where == "README.md" and command in BUILD_ONLY_COMMANDS)
            check(known, f"{where} names {command}, which is not installed")


def check_xscreensaver_page(path):
    """XScreenSaver's settings leave an option out while its widget is at the default:
    no slider may have its default among its positions, or that position passes nothing
    and the saver falls back on control.ini."""
    page = ElementTree.parse(path).getroot()
    sliders = page.findall(".//number")
    check(sliders, f"{path} has no slider")
    for slider in sliders:
        low, high, default = (float(slider.get(k)) for k in ("low", "high", "default"))
        check(not low <= default <= high,
              f"slider {slider.get('id')}: its default {default:g} is one of its positions ({low:g} to {high:g}), "
              "where the settings program passes no option")
        check(slider.get("arg", "").startswith("--delay "), f"slider {slider.get('id')} passes {slider.get('arg')!r}")
    text = page.findtext("_description", "")
    # The page is shown without its widgets too (the settings' main window): no "the slider above".
    for word in ("above", "below", "left", "right"):
        check(not re.search(rf"\b{word}\b", text), f"the page's description points {word} at something")
    written = re.findall(r"^Written by (.+); (\d{4})\.$", text, re.M)
    with open(os.path.join(SOURCE, "dist/copyright"), encoding="utf-8") as f:
        year, holder = re.search(r"^Copyright: (\d{4})\S* (.+)$", f.read(), re.M).groups()
    check(written == [(holder, year)], f"the page's \"Written by\" line is {written}, not {holder!r} in {year}")


def check_stripped(binary):
    sections = run(["readelf", "-S", "-W", binary])
    kept = [s for s in (".symtab", ".debug_info", ".debug_line", ".comment") if f" {s} " in sections]
    check(not kept, f"{binary} is not stripped: it keeps {', '.join(kept)}")


def check_deb(deb):
    print(f"checking {deb}")
    listing = run(["dpkg-deb", "--contents", deb])
    files, links = set(), {}
    for line in listing.splitlines():
        fields = line.split()
        mode, name = fields[0], fields[5].removeprefix("./")
        check(fields[1] == "root/root", f"{name} is owned by {fields[1]}")
        if mode.startswith("d"):
            check(mode == "drwxr-xr-x", f"folder {name} has mode {mode}")
        elif mode.startswith("l"):
            links[name] = fields[7]
        else:
            files.add(name)
    check(files == EXPECTED_FILES, f"the package's files differ: extra {sorted(files - EXPECTED_FILES)}, "
                                   f"missing {sorted(EXPECTED_FILES - files)}")
    check(links == EXPECTED_LINKS, f"the package's links are {links}")

    control = run(["dpkg-deb", "--field", deb, "Package", "Depends", "Recommends"])
    check("Package: morvelant" in control, "the package is not called morvelant")
    check("libsdl2" in control, f"the package does not depend on SDL2:\n{control}")
    # Opened by the font engine and the PNG writer on first use, so no link names them.
    for library in ["libfreetype6", "libfontconfig1", "libpng16-16"]:
        check(library in control, f"the package does not depend on {library}:\n{control}")
    check("Recommends: libdecor-0-plugin-1-cairo" in control,
          f"the package does not recommend libdecor's plugin (the dialog's caption on Wayland):\n{control}")

    with tempfile.TemporaryDirectory(prefix="morvelant-deb-") as root:
        run(["dpkg-deb", "--extract", deb, root])
        check_tree(root, "/usr", theme_icon=True)
        for name in PROGRAMS:
            check_stripped(os.path.join(root, "usr/bin", name))
        with open(os.path.join(root, "usr/share/doc/morvelant/copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        check(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
            "the copyright file is not in Debian's machine-readable format")
        check("\nFiles: *\nCopyright: " in copyright_text, "the copyright file has no Files: * paragraph")

    # lintian prints one line a finding, "E: package: tag ...", and exits non-zero on errors.
    if not shutil.which("lintian"):
        check(False, "lintian is not installed (tools/install-deps.sh --test or --package installs it)")
        return
    # Its own temporary folder: lintian leaves a file in $TMPDIR (mldbm-elf-*) after every run.
    with tempfile.TemporaryDirectory(prefix="morvelant-lintian-") as scratch:
        result = subprocess.run(["lintian", "--tag-display-limit", "0", "--info", deb],
                                capture_output=True, text=True, env=dict(os.environ, TMPDIR=scratch))
    findings = [line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "X:")]
    for line in findings:
        print(f"lintian: {line}")
    errors = [line for line in findings if line.startswith("E:")]
    check(not errors and result.returncode == 0,
          f"lintian reports {len(errors)} errors (exit {result.returncode}){result.stderr.strip() and ': ' + result.stderr.strip()}")


def check_build(build):
    with tempfile.TemporaryDirectory(prefix="morvelant-package-") as temp:
        run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", temp])
        debs = glob.glob(os.path.join(temp, "morvelant_*.deb"))
        check(len(debs) == 1, f"cpack made {debs}")
        if debs:
            check_deb(debs[0])

        # The same build installed under two prefixes chosen only now: the entries and
        # the link follow each, whatever the build was configured with.
        opt = os.path.join(temp, "opt/morvelant")
        run(["cmake", "--install", build, "--prefix", opt, "--strip"])
        check_tree("/", opt, theme_icon=False)
        for name in PROGRAMS:
            check_stripped(os.path.join(opt, "bin", name))
        staged = os.path.join(temp, "staged")
        run(["cmake", "--install", build, "--prefix", "/usr/local"], env=dict(os.environ, DESTDIR=staged))
        check_tree(staged, "/usr/local", theme_icon=True)


def main():
    parser = argparse.ArgumentParser()
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--build")
    what.add_argument("--deb")
    args = parser.parse_args()
    if args.build:
        check_build(os.path.abspath(args.build))
    else:
        check_deb(os.path.abspath(args.deb))
    finish("package checks passed")


if __name__ == "__main__":
    main()
