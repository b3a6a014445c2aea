#!/usr/bin/env python3
"""End-to-end tests in a real X server.

Each case starts its own Xvfb (a free display through -displayfd), drives the
program with xdotool, looks at the screen with e2e_xhelper and stops everything
it started. A missing Xvfb, xdotool or xscreensaver is a failure, not a skip.

    e2e.py --build BUILD_DIR --case NAME      one case
    e2e.py --build BUILD_DIR --list           the cases' names
"""

import argparse
import glob
import importlib
import os
import sys

# The cases' modules are imported from the source tree, which a test run leaves as it found it.
sys.dont_write_bytecode = True

from harness import Failure, Session  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


CASES = {name[len("case_"):].replace("_", "-"): fn
         for module in (importlib.import_module(os.path.basename(path)[:-3])
                        for path in sorted(glob.glob(os.path.join(HERE, "cases_*.py"))))
         for name, fn in sorted(vars(module).items()) if name.startswith("case_")}



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(CASES))
        return 0
    if args.build is None:
        parser.error("--build is needed to run a case")
    if args.case not in CASES:
        print(f"e2e: no case {args.case!r}; cases: {' '.join(CASES)}", file=sys.stderr)
        return 2
    try:
        screen = "1600x900x24" if args.case == "saver-follows-resize" else "1024x768x24"
        with Session(os.path.abspath(args.build), screen) as session:
            CASES[args.case](session)
    except Failure as failure:
        print(f"e2e {args.case}: FAILED: {failure}", file=sys.stderr)
        return 1
    print(f"e2e {args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
