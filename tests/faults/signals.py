#!/usr/bin/env python3
"""Sends SIGTERM, SIGHUP or SIGINT to a large checker run at random moments
and checks that it ends as Ctrl-C does: exit 128 + the signal's number (255
for SIGINT), or 0 when the run was already past its last console call;
every record old or as the run writes it, every appended file its old text
plus whole lines, STATWRD.DAT old or new; no lock file and no temporary
file left; and a next run that finishes the corrections. Also measures how
long the run takes to end after the signal.

    signals.py BUILD_DIR [--runs 300] [--players 20000] [--jobs 4] [--seed 1]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import check_files, copy_installation, leftovers, make_installation, run, scratch, snapshot

SIGNALS = {signal.SIGTERM: 128 + signal.SIGTERM, signal.SIGHUP: 128 + signal.SIGHUP, signal.SIGINT: 255}


def copy(template):
    return copy_installation(template, "signal-")


def one(template, golden, delay, signal_number):
    root = copy(template)
    before = snapshot(root)
    p = subprocess.Popen(["./prog/statwrd"], cwd=root, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True)
    # Read the output meanwhile, so that a full pipe never holds the run.
    chunks = []
    reader = threading.Thread(target=lambda: chunks.append(p.stdout.read()))
    reader.start()
    time.sleep(delay)
    sent = time.monotonic()
    p.send_signal(signal_number)
    try:
        code = p.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        code = "timeout"
    took = time.monotonic() - sent
    reader.join()
    out = b"".join(chunks)
    after = snapshot(root)
    broken = []
    if code not in (SIGNALS[signal_number], 0):
        broken.append(f"exit {code}")
    # Only Ctrl-C writes "^C"; the other signals end without a message.
    broken += check_files(before, golden, after, code, out, can_report=signal_number == signal.SIGINT)
    if leftovers(root):
        broken.append(f"left {leftovers(root)}")
    code2, out2 = run(["./prog/statwrd"], cwd=root)
    if code2 != 0:
        broken.append(f"next run exit {code2}")
    if snapshot(root)["game/PLAYER.DAT"] != golden["game/PLAYER.DAT"]:
        broken.append("next run did not finish the corrections")
    if leftovers(root):
        broken.append(f"locks left after the next run: {leftovers(root)}")
    shutil.rmtree(root, ignore_errors=True)
    return signal_number, code, took, broken


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("--players", type=int, default=20000)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    bins = {k: os.path.join(args.build, k) for k in ("statwrd", "wardgen")}
    template = scratch("signal-template-")
    make_installation(template, bins, "")
    subprocess.run([bins["wardgen"], "random-players", os.path.join(template, "game", "PLAYER.DAT"),
                    str(args.players), "10", "7"], check=True)
    # The quickest of three clean runs, so that most signals come mid-run
    # on a machine that others share.
    clean = None
    for _ in range(3):
        golden_root = copy(template)
        start = time.monotonic()
        code, out = run(["./prog/statwrd"], cwd=golden_root)
        took = time.monotonic() - start
        clean = took if clean is None else min(clean, took)
        if code != 0:
            sys.exit(f"clean run failed: {code} {out[-300:]!r}")
        golden = snapshot(golden_root)
        shutil.rmtree(golden_root, ignore_errors=True)
    rng = random.Random(args.seed)
    plan = [(rng.uniform(0, clean * 1.1), rng.choice(list(SIGNALS))) for _ in range(args.runs)]
    stats = {s: [0, 0, 0, 0, 0.0] for s in SIGNALS}  # runs, ended by it, had finished, kept, slowest end
    failures = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for signal_number, code, took, broken in pool.map(lambda d: one(template, golden, *d), plan):
            s = stats[signal_number]
            s[0] += 1
            s[1] += code == SIGNALS[signal_number]
            s[2] += code == 0
            s[3] += not broken
            if code == SIGNALS[signal_number]:
                s[4] = max(s[4], took)
            if broken:
                failures.append((signal_number, code, broken))
    shutil.rmtree(template, ignore_errors=True)
    print(f"## Ending signals at random moments: {args.runs} runs of {args.players} players "
          f"(clean run {clean:.2f} s)")
    print("| signal | runs | ended by it (exit code) | had already finished | every invariant kept, "
          "no lock or temp file left | slowest end after the signal |")
    print("|---|---|---|---|---|---|")
    for s, (runs, ended, finished, kept, slowest) in stats.items():
        print(f"| {signal.Signals(s).name} | {runs} | {ended} ({SIGNALS[s]}) | {finished} | {kept} | "
              f"{slowest * 1000:.0f} ms |")
    for signal_number, code, broken in failures[:20]:
        print(f"- BROKEN {signal.Signals(signal_number).name} exit {code}: {'; '.join(broken[:5])}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
