#!/usr/bin/python3
"""The simulator's throughput and its scaling over local workers.

Plays the same season (the shipped configuration, --players x --days) with
1, 2 and 4 workers and prints, for each, the wall time, the CPU time of all
its processes, simulated player-days (players x days) per CPU-second and per
wall-second, and the scaling efficiency T(1) / (W x T(W)). The sessions of
every run must be the same bytes, which it checks.

    bench/simulate_scaling.py build/release/policecar --players 96 --days 7
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def play(program, content, players, days, workers, out):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([program, "simulate", "--content", content, "--players", str(players), "--days", str(days),
                    "--workers", str(workers), "--out", out, "--no-report"], check=True, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    with open(os.path.join(out, "runs", "base-s1", "sessions.jsonl"), "rb") as f:
        return wall, cpu, f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--players", type=int, default=96)
    parser.add_argument("--days", type=int, default=7)
    parser.add_argument("--workers", default="1,2,4")
    parser.add_argument("--content", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content"))
    o = parser.parse_args()
    player_days = o.players * o.days
    work = tempfile.mkdtemp(prefix="pc-simulate-bench-")
    try:
        base = None
        print("%d players x %d days = %d player-days, on %d cores (load %.1f)" % (
            o.players, o.days, player_days, os.cpu_count(), os.getloadavg()[0]))
        print("%-8s %10s %10s %16s %17s %11s" % ("workers", "wall s", "CPU s", "pd per CPU-s", "pd per wall-s",
                                                "efficiency"))
        first_wall = None
        for w in [int(x) for x in o.workers.split(",")]:
            wall, cpu, sessions = play(o.program, o.content, o.players, o.days, w, os.path.join(work, str(w)))
            if base is None:
                base = sessions
            elif sessions != base:
                sys.exit("the sessions with %d workers differ from the first run's" % w)
            if w == 1:
                first_wall = wall
            eff = (first_wall / (w * wall)) if first_wall else float("nan")
            print("%-8d %10.1f %10.1f %16.1f %17.1f %11.2f" % (w, wall, cpu, player_days / cpu, player_days / wall, eff))
    finally:
        shutil.rmtree(work, True)


if __name__ == "__main__":
    main()
