#!/usr/bin/env python3
"""Many programs on one installation at once: checkers, editor saves and
stand-ins for the game that follow the lock protocol and rewrite player
records, for a bounded time and under load. Counts lost updates and torn
records, then measures what the stale-lock takeover after about 0.45 s does
to holders shorter and longer than that.

    contention.py BUILD_DIR [--seconds 20]
"""
import argparse
import faulthandler
import os
import shutil
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import make_installation, player_line, scratch

RECORDS = 30


def counters(root):
    with open(os.path.join(root, "game", "PLAYER.DAT"), "rb") as f:
        data = f.read()
    out, torn = {}, 0
    for i in range(len(data) // 236):
        rec = data[i * 236:(i + 1) * 236]
        count, shadow = struct.unpack_from("<II", rec, 212)
        if count != shadow or rec[1:1 + rec[0]] != f"P{i}".encode():
            torn += 1
        out[i] = count
    return out, torn, len(data)


def loop(command, cwd, stop, codes, stdin=None):
    while not stop.is_set():
        p = subprocess.run(command, cwd=cwd, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        codes.append(p.returncode)


def standins(bins, root, seconds, hold, groups):
    procs = [subprocess.Popen([bins["game-standin"], os.path.join(root, "game"), str(seconds), str(hold),
                               str(first), str(count), str(seed)], stdout=subprocess.PIPE, cwd=root)
             for seed, (first, count) in enumerate(groups, 1)]
    turns, overrun = {}, 0
    for p in procs:
        out, _ = p.communicate()
        for line in out.decode().splitlines():
            parts = line.split()
            if parts[0] == "turns":
                turns[int(parts[1])] = turns.get(int(parts[1]), 0) + int(parts[2])
            elif parts[0] == "overrun":
                overrun += int(parts[1])
    return turns, overrun


def fresh(bins):
    root = scratch("contention-")
    make_installation(root, bins, "".join(player_line(f"P{i}") for i in range(RECORDS)))
    # Counters start at zero in the bytes the checker never uses.
    path = os.path.join(root, "game", "PLAYER.DAT")
    data = bytearray(open(path, "rb").read())
    for i in range(RECORDS):
        struct.pack_into("<II", data, i * 236 + 212, 0, 0)
    open(path, "wb").write(data)
    return root


def mixed(bins, seconds):
    root = fresh(bins)
    stop = threading.Event()
    codes = {"checker": [], "editor": []}
    threads = [threading.Thread(target=loop, daemon=True, args=(["./prog/statwrd", "--wait"], root, stop, codes["checker"]))
               for _ in range(3)]
    if os.path.exists(bins["ward-cfg"]):
        threads += [threading.Thread(target=loop, daemon=True, args=(["./prog/ward-cfg"], root, stop, codes["editor"], b"q"))
                    for _ in range(2)]
    load = None
    if shutil.which("stress-ng"):
        load = subprocess.Popen(["stress-ng", "--cpu", "2", "--io", "1", "--timeout", f"{seconds}s", "--quiet"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for t in threads:
        t.start()
    groups = [(0, 10), (10, 10), (20, 10)]
    turns, overrun = standins(bins, root, seconds, 0, groups)
    stop.set()
    for t in threads:
        t.join()
    if load:
        load.wait()
    final, torn, size = counters(root)
    lost = sum(max(0, turns.get(i, 0) - final[i]) for i in range(RECORDS))
    settings = os.path.getsize(os.path.join(root, "prog", "STATWRD.DAT"))
    processes = len(threads) + len(groups)
    print(f"## Contention: {processes} processes for {seconds} s{' under stress-ng' if load else ''}")
    print(f"- game stand-in turns: {sum(turns.values())}, overrun by a takeover: {overrun}, "
          f"lost updates: {lost}, torn records: {torn}, player file {size} bytes")
    for kind, c in codes.items():
        if c:
            print(f"- {kind} runs: {len(c)}, exit codes: {sorted(set(c))}")
    print(f"- STATWRD.DAT at the end: {settings} bytes")
    shutil.rmtree(root, ignore_errors=True)
    return torn == 0 and size == RECORDS * 236 and settings == 4796 and all(
        code in (0, 1) for c in codes.values() for code in c)


def takeover(bins):
    print("\n## Stale-lock takeover: one game stand-in holding the player file's lock for H ms per turn,"
          " checkers running against it for 4 s")
    print("| hold H (ms) | stand-in turns | turns overrun by a checker | lost updates |")
    print("|---|---|---|---|")
    for hold in (100, 300, 400, 600, 1000, 2000):
        root = fresh(bins)
        stop = threading.Event()
        codes = []
        t = threading.Thread(target=loop, daemon=True, args=(["./prog/statwrd"], root, stop, codes))
        t.start()
        turns, overrun = standins(bins, root, 4, hold, [(0, 1)])
        stop.set()
        t.join()
        final, torn, _ = counters(root)
        lost = max(0, turns.get(0, 0) - final[0])
        print(f"| {hold} | {turns.get(0, 0)} | {overrun} | {lost} |")
        shutil.rmtree(root, ignore_errors=True)


def main():
    faulthandler.dump_traceback_later(600, exit=True)
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--seconds", type=float, default=20)
    args = ap.parse_args()
    bins = {k: os.path.join(os.path.abspath(args.build), k) for k in ("statwrd", "wardgen", "ward-cfg", "game-standin")}
    ok = mixed(bins, args.seconds)
    takeover(bins)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
