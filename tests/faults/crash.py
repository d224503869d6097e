#!/usr/bin/env python3
"""Kills a large checker run with SIGKILL at random moments and checks that
nothing is torn: every player record old or as the run writes it, every
mail file, the log and the news their old text plus whole lines, the
settings old or new; that `statwrd --undo` (on a copy) gives the player
file back byte for byte from the journal the killed run left; and that the
next run clears the locks and makes the corrections.

    crash.py BUILD_DIR [--runs 200] [--players 20000] [--jobs 4] [--seed 1]
"""
import argparse
import errno
import os
import random
import shutil
import subprocess
import sys
import time
import concurrent.futures

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import check_files, leftovers, make_installation, mask_settings, run, scratch, snapshot


def copy(template):
    root = scratch("crash-")
    shutil.rmtree(root)
    shutil.copytree(template, root)
    return root


def one(template, golden, delay):
    root = copy(template)
    before = snapshot(root)
    # An exec that meets the program file another thread's fork still holds
    # open for writing (ETXTBSY, a race of the harness's threads) is tried
    # again, as faultlib.run does.
    for attempt in range(5):
        try:
            p = subprocess.Popen(["./prog/statwrd"], cwd=root, stdout=subprocess.DEVNULL)
            break
        except OSError as e:
            if e.errno != errno.ETXTBSY or attempt == 4:
                raise
            time.sleep(0.1)
    time.sleep(delay)
    p.kill()
    code = p.wait()
    after = snapshot(root)
    broken = check_files(before, golden, after, code, b"")
    # The journal covers every write made: the undo restores the file. It
    # runs in place, as a journal applies only to the player file it names
    # (a copy is another file); the next run then starts from the old file.
    code_undo, out_undo = run(["./prog/statwrd", "--undo"], cwd=root)
    with open(os.path.join(root, "game", "PLAYER.DAT"), "rb") as f:
        if f.read() != before["game/PLAYER.DAT"]:
            broken.append(f"the undo did not give PLAYER.DAT back (exit {code_undo}: "
                          f"{out_undo[-200:]!r})")
    code2, out2 = run(["./prog/statwrd"], cwd=root)
    if code2 != 0:
        broken.append(f"next run exit {code2}")
    if snapshot(root)["game/PLAYER.DAT"] != golden["game/PLAYER.DAT"]:
        broken.append("next run did not finish the corrections")
    if [l for l in leftovers(root) if not l.startswith("prog/.STATWRD")]:
        broken.append(f"locks left after the next run: {leftovers(root)}")
    shutil.rmtree(root, ignore_errors=True)
    return code, broken


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--players", type=int, default=20000)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    bins = {k: os.path.join(args.build, k) for k in ("statwrd", "wardgen")}
    template = scratch("crash-template-")
    make_installation(template, bins, "")
    subprocess.run([bins["wardgen"], "random-players", os.path.join(template, "game", "PLAYER.DAT"),
                    str(args.players), "10", "7"], check=True)
    golden_root = copy(template)
    start = time.monotonic()
    code, out = run(["./prog/statwrd"], cwd=golden_root)
    took = time.monotonic() - start
    if code != 0:
        sys.exit(f"clean run failed: {code} {out[-300:]!r}")
    golden = snapshot(golden_root)
    shutil.rmtree(golden_root, ignore_errors=True)
    rng = random.Random(args.seed)
    delays = [rng.uniform(0, took * 1.2) for _ in range(args.runs)]
    killed = finished = 0
    failures = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for code, broken in pool.map(lambda d: one(template, golden, d), delays):
            killed += code in (-9, 137)
            finished += code == 0
            if broken:
                failures.append((code, broken))
    shutil.rmtree(template, ignore_errors=True)
    print(f"## SIGKILL at random moments: {args.runs} runs of {args.players} players "
          f"(clean run {took:.2f} s): {killed} killed mid-run, {finished} had finished, "
          f"{args.runs - len(failures)} kept every invariant")
    for code, broken in failures[:20]:
        print(f"- BROKEN exit {code}: {'; '.join(broken[:5])}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
