"""What the package's check scripts share: checks that are counted, not fatal, so
one run reports every mismatch, and the ending that turns them into the status."""
import sys

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAIL: {message}")
    return condition


def finish(success):
    """Exits 1 naming how many checks failed, else prints `success`."""
    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print(success)
