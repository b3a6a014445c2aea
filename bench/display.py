#!/usr/bin/env python3
"""The saver on a real X server beside stock XScreenSaver hacks that draw flat 2-D shapes.

    bench/display.py [--build DIR] [--rounds N] [--seconds S] [--idle-seconds S] [--data FILE]

(`make bench-display` runs it on the normal build and writes docs/display.dat.)

Xvfb at 1920 x 1080 and 3840 x 2160, one server per size for the whole run. Every
program draws on the root window (the saver with --root, the hacks with -root),
one at a time, in rounds that take every program once in turn, so slow drifts of
this shared machine fall on all of them alike. For each run:

  CPU      the program's and the X server's user + system time over the measured
           wall time (/proc/PID/stat), in % of one core;
  rate     the saver's drawing steps a second (its host counts them in the file
           MORVELANT_STATS names), a hack's frames a second (its XSync calls,
           counted by a preloaded shim);
  RSS      the program's peak resident set (VmHWM) at the end of the run;
  first    milliseconds from the exec to the first pixel that is not black on
           the screen (bench/display/launch.c watches the root with XDamage).

Each figure printed is the median of the rounds; the ratios compare medians of
the same run. One more row: three savers at once on one server's three screens,
beside three greynetic, at 1920 x 1080.

A measurement, not a test: it exits 0 whatever the numbers, 1 when it could not
measure.
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HACKS_DIR = "/usr/libexec/xscreensaver"
HACKS = ["greynetic", "popsquares", "deco", "qix"]
SIZES = ["1920x1080", "3840x2160"]
TICKS = os.sysconf("SC_CLK_TCK")


def die(message):
    print("bench-display: " + message, file=sys.stderr)
    sys.exit(1)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def read_count(path):
    try:
        with open(path, "rb") as f:
            data = f.read(8)
        return struct.unpack("=Q", data)[0] if len(data) == 8 else 0
    except OSError:
        return 0


class Xvfb:
    def __init__(self, screens):
        args = ["Xvfb", "-displayfd", "1", "-br", "-nolisten", "tcp", "-noreset"]
        for i, size in enumerate(screens):
            args += ["-screen", str(i), size + "x24"]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.proc.stdout.readline().decode().strip()
        if not line.isdigit():
            self.proc.kill()
            die("Xvfb did not start")
        self.display = ":" + line

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class Program:
    """One kind of run: the saver at a delay, or a stock hack at its defaults."""

    def __init__(self, name, saver=None, delay=None, hack=None, idle=False):
        self.name, self.saver, self.delay, self.hack, self.idle = name, saver, delay, hack, idle

    def command(self):
        if self.saver:
            return [self.saver, "--root", "--delay", str(self.delay)]
        return [os.path.join(HACKS_DIR, self.hack), "-root"]


def start(program, display, work, tag):
    env = dict(os.environ)
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("XSCREENSAVER_WINDOW", None)
    env["DISPLAY"] = display
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["XDG_RUNTIME_DIR"] = work
    counter = os.path.join(work, f"count-{tag}")
    if program.saver:
        env["MORVELANT_STATS"] = counter
    else:
        env["LD_PRELOAD"] = os.path.join(work, "frame_counter.so")
        env["FRAME_COUNTER_FILE"] = counter
    launcher = subprocess.Popen([os.path.join(work, "launch")] + program.command(), env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = launcher.stdout.readline().decode().split()
    if len(line) != 2 or line[0] != "pid":
        launcher.kill()
        die(f"{program.name} did not start: {launcher.stderr.read().decode()}")
    return launcher, int(line[1]), counter


def first_figure(launcher):
    line = launcher.stdout.readline().decode().split()
    return float(line[1]) if len(line) == 2 and line[0] == "first" else -1.0


def stop(launcher, pid, name):
    try:
        os.kill(pid, 15)
    except ProcessLookupError:
        pass
    try:
        launcher.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.kill(pid, 9)
        launcher.wait()
    if launcher.returncode != 0:
        die(f"{name} ended with status {launcher.returncode}: {launcher.stderr.read().decode()[-2000:]}")


def measure(programs, xvfb, displays, work, warm, seconds, tag):
    """Runs copies of programs at once, one per display; returns the figures of the run."""
    runs = [start(p, d, work, f"{tag}-{i}") for i, (p, d) in enumerate(zip(programs, displays))]
    firsts = [first_figure(launcher) for launcher, _, _ in runs]
    time.sleep(warm)
    pids = [pid for _, pid, _ in runs]
    t0 = time.monotonic()
    c0 = [cpu_seconds(pid) for pid in pids]
    x0 = cpu_seconds(xvfb.proc.pid)
    n0 = [read_count(counter) for _, _, counter in runs]
    time.sleep(seconds)
    t1 = time.monotonic()
    c1 = [cpu_seconds(pid) for pid in pids]
    x1 = cpu_seconds(xvfb.proc.pid)
    n1 = [read_count(counter) for _, _, counter in runs]
    rss = [peak_rss_mib(pid) for pid in pids]
    for (launcher, pid, _), p in zip(runs, programs):
        stop(launcher, pid, p.name)
    wall = t1 - t0
    return {
        "cpu": 100 * sum(b - a for a, b in zip(c0, c1)) / wall,
        "xcpu": 100 * (x1 - x0) / wall,
        "rate": sum(b - a for a, b in zip(n0, n1)) / wall / len(runs),
        "rss": max(rss),
        "first": max(firsts),
    }


def median(values):
    return statistics.median(values)


def times(a, b):
    return f"{a / b:.2f}x" if b > 0 else "(no anchor CPU measured)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10, help="measured time of a drawing run")
    parser.add_argument("--idle-seconds", type=float, default=30, help="of the idle saver and deco")
    parser.add_argument("--warm", type=float, default=2, help="seconds after the first figure before measuring")
    parser.add_argument("--data", help="write the medians here as well")
    parser.add_argument("--no-three", action="store_true", help="skip the three-screen row")
    parser.add_argument("--sizes", default=",".join(SIZES), help="comma-separated, of " + ", ".join(SIZES))
    parser.add_argument("--only", help="comma-separated: run only the programs whose names hold one of these")
    args = parser.parse_args()

    saver = os.path.abspath(os.path.join(args.build, "shell", "morvelant"))
    if not os.access(saver, os.X_OK):
        die(f"{saver} is not built")
    for tool in ["Xvfb", "cc"]:
        if shutil.which(tool) is None:
            die(f"{tool} is not installed")
    for hack in HACKS:
        if not os.access(os.path.join(HACKS_DIR, hack), os.X_OK):
            die(f"{HACKS_DIR}/{hack} is not installed (xscreensaver-data, xscreensaver-data-extra)")

    work = tempfile.mkdtemp(prefix="bench-display-")
    os.chmod(work, 0o700)
    os.makedirs(os.path.join(work, "config", "morvelant"))
    try:
        subprocess.run(["cc", "-O2", "-o", os.path.join(work, "launch"), os.path.join(HERE, "display", "launch.c"),
                        "-lX11", "-lXdamage"], check=True)
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", os.path.join(work, "frame_counter.so"),
                        os.path.join(HERE, "display", "frame_counter.c"), "-ldl"], check=True)
        programs = [Program("Morvelant, delay 0 (its default)", saver=saver, delay=0),
                    Program("Morvelant, delay 1500", saver=saver, delay=1500, idle=True)]
        programs += [Program(h, hack=h, idle=(h == "deco")) for h in HACKS]
        if args.only:
            programs = [p for p in programs if any(w in p.name for w in args.only.split(","))]
        sizes = [s for s in SIZES if s in args.sizes.split(",")]
        servers = {size: Xvfb([size]) for size in sizes}
        three = None if args.no_three else Xvfb(["1920x1080"] * 3)
        results = {}  # (size, name) -> list of runs
        load = []
        started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
        for r in range(args.rounds):
            for size in sizes:
                order = programs[r % len(programs):] + programs[:r % len(programs)]
                for p in order:
                    load.append(os.getloadavg()[0])
                    seconds = args.idle_seconds if p.idle else args.seconds
                    run = measure([p], servers[size], [servers[size].display], work, args.warm, seconds, "one")
                    results.setdefault((size, p.name), []).append(run)
                    print(f"  round {r + 1} {size} {p.name}: {run['cpu']:.2f} % + X {run['xcpu']:.2f} %, "
                          f"{run['rate']:.0f}/s, {run['rss']:.1f} MiB, first {run['first']:.0f} ms", flush=True)
            if three:
                screens = [three.display + f".{i}" for i in range(3)]
                for p in [p for p in programs if p.name.startswith("Morvelant, delay 0") or p.name == "greynetic"]:
                    load.append(os.getloadavg()[0])
                    run = measure([p] * 3, three, screens, work, args.warm, args.seconds, "three")
                    results.setdefault(("3 x 1920x1080", p.name), []).append(run)
                    print(f"  round {r + 1} three screens {p.name}: {run['cpu']:.2f} % + X {run['xcpu']:.2f} %, "
                          f"{run['rate']:.0f}/s each", flush=True)
        for server in servers.values():
            server.close()
        if three:
            three.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    med = {key: {k: median([run[k] for run in runs]) for k in runs[0]} for key, runs in results.items()}
    for key, m in med.items():
        totals = [run["cpu"] + run["xcpu"] for run in results[key]]
        m["total"] = median(totals)
        m["spread"] = f"{min(totals):.2f}–{max(totals):.2f}"
        # CPU a step (program and X server, ms), round by round: on a loaded machine
        # a saver makes fewer steps and its CPU falls with them, this does not.
        per_step = [10 * (run["cpu"] + run["xcpu"]) / run["rate"] for run in results[key] if run["rate"] > 0]
        m["per_step"] = median(per_step) if per_step else 0.0
    lines = [f"# bench/display.py, {started}, {args.rounds} rounds, {args.seconds:g} s a drawing run, "
             f"{args.idle_seconds:g} s idle; load average 1 min during the run: "
             f"{min(load):.1f} to {max(load):.1f} (median {median(load):.1f})",
             "# size\tprogram\tcpu%\txserver%\ttogether%\tratio\trate/s\tpeak_rss_MiB\tfirst_ms\ttogether_range%"]
    print()
    print(f"Medians of {args.rounds} interleaved rounds ({started}; load average {min(load):.1f} to "
          f"{max(load):.1f}). Ratio: together / the dearest hack's together at that size "
          f"(idle rows: / deco's).")
    print()
    print("| size | program | CPU % | X server % | together % (rounds) | ratio | steps or frames/s | peak RSS MiB "
          "| first ms |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for size in SIZES + ["3 x 1920x1080"]:
        rows = [(name, m) for (s, name), m in med.items() if s == size]
        if not rows:
            continue
        hacks = [m for name, m in rows if name in HACKS]
        dearest = max((m["total"] for m in hacks), default=0)
        deco = next((m["total"] for name, m in rows if name == "deco"), None)
        for name, m in rows:
            anchor = deco if ("1500" in name and deco) else dearest
            ratio = m["total"] / anchor if anchor > 0 else float("inf")
            print(f"| {size} | {name} | {m['cpu']:.2f} | {m['xcpu']:.2f} | {m['total']:.2f} ({m['spread']}) | {ratio:.2f} | "
                  f"{m['rate']:.0f} | {m['rss']:.1f} | {m['first']:.0f} |")
            lines.append(f"{size}\t{name}\t{m['cpu']:.3f}\t{m['xcpu']:.3f}\t{m['total']:.3f}\t{ratio:.3f}\t"
                         f"{m['rate']:.1f}\t{m['rss']:.2f}\t{m['first']:.1f}\t{m['spread']}")
    print()
    for size in sizes:
        w, h = (int(v) for v in size.split("x"))
        canvas = w * h * 4 / 2**20
        hacks = {n: m for (z, n), m in med.items() if z == size and n in HACKS}
        busy = med.get((size, programs[0].name)) if programs[0].saver and programs[0].delay == 0 else None
        idle = next((m for (z, n), m in med.items() if z == size and "1500" in n), None)
        if busy and hacks:
            dearest = max(hacks, key=lambda n: hacks[n]["total"])
            print(f"{size}: delay 0 with its X server {times(busy['total'], hacks[dearest]['total'])} {dearest} with "
                  f"its X server, {busy['rate']:.0f} steps a second, {busy['per_step']:.3f} ms of CPU a step with "
                  f"its X server, peak RSS the canvas ({canvas:.1f} MiB) + {busy['rss'] - canvas:.1f} MiB")
        if idle and "deco" in hacks:
            print(f"{size}: delay 1500 with its X server {times(idle['total'], hacks['deco']['total'])} deco with its X server")
    if args.data:
        with open(args.data, "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
