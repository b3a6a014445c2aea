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
import signal
import sys
import traceback

# The cases' modules are imported from the source tree, which a test run leaves as it found it.
sys.dont_write_bytecode = True

from harness import Failure, Session  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Below the tests' TIMEOUT in CMakeLists.txt.
CASE_SECONDS = 110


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
    screen = "1600x900x24" if args.case in ("saver-follows-resize", "signals-huge-window") else "1024x768x24"
    if args.case == "monitors-by-hand":
        screen = "2048x768x24"  # two monitors side by side
    session = None

    # A case that hangs fails with its log before ctest's timeout kills it without one.
    def overdue(signum, frame):
        raise Failure(f"the case did not end within {CASE_SECONDS} s")

    signal.signal(signal.SIGALRM, overdue)
    signal.alarm(CASE_SECONDS)
    try:
        session = Session(os.path.abspath(args.build), screen)
        with session:
            CASES[args.case](session)
    except Exception as error:  # noqa: BLE001 - every failure keeps its log, not only a Failure
        signal.alarm(0)
        if isinstance(error, Failure):
            print(f"e2e {args.case}: FAILED: {error}", file=sys.stderr)
        else:
            traceback.print_exc()
            print(f"e2e {args.case}: FAILED: {type(error).__name__}: {error}", file=sys.stderr)
        if session is not None:
            print(session.report(), file=sys.stderr)
        return 1
    signal.alarm(0)
    print(f"e2e {args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
