#!/usr/bin/env python3
"""The game beside one long checker walk. A checker run over PLAYER players,
every one over a maximum (so every record is written back, and each gets a
mail file), while a stand-in for the game (build/game-standin) waits out
the player file's lock, takes it over as stale after about 0.45 s and then:

- rewrites records just ahead of the checker's position (read from the mail
  files it has made so far), turn after turn for the whole walk, raising a
  counter kept twice in bytes the checker never uses; a game write the
  checker later overwrote with an older copy shows as a counter short of
  the turns made;
- or cuts the file to 150 records ahead of the checker, as the game does
  when it purges players; a checker that writes its read-ahead copies back
  makes the file grow again.

    long_walk.py BUILD_DIR [--statwrd PATH] [--players 20000] [--trials 3]

--statwrd runs another build's checker beside this build's stand-in.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import make_installation, player_line, scratch


def install(bins, players):
    root = scratch("long-walk-")
    lines = "".join(player_line(f"P{i}", hpmax=300) for i in range(players))
    make_installation(root, bins, lines)
    path = os.path.join(root, "game", "PLAYER.DAT")
    data = bytearray(open(path, "rb").read())
    for i in range(players):
        struct.pack_into("<II", data, i * 236 + 212, 0, 0)
    open(path, "wb").write(data)
    return root, len(data)


def position(root):
    """The highest record the checker has warned so far."""
    best = -1
    for name in os.listdir(os.path.join(root, "game")):
        low = name.lower()
        if low.startswith("mail") and low.endswith(".dat") and low[4:-4].isdigit():
            best = max(best, int(low[4:-4]))
    return best


def standin(bins, root, *args):
    return subprocess.run([bins["game-standin"]] + [str(a) for a in args], cwd=root,
                          capture_output=True, text=True).stdout


def rewrites(bins, players):
    """Stand-in turns aimed at the records just ahead of the checker, for
    the whole walk: (turns, writes overwritten, checker's exit code)."""
    root, _ = install(bins, players)
    checker = subprocess.Popen(["./prog/statwrd"], cwd=root, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    turns, seed = {}, 1
    while checker.poll() is None:
        ahead = max(0, position(root)) + 60
        if ahead + 150 >= players:
            break
        out = standin(bins, root, os.path.join(root, "game"), 0.3, 0, ahead, 150, seed)
        seed += 1
        for line in out.splitlines():
            parts = line.split()
            if parts and parts[0] == "turns":
                turns[int(parts[1])] = turns.get(int(parts[1]), 0) + int(parts[2])
    code = checker.wait()
    data = open(os.path.join(root, "game", "PLAYER.DAT"), "rb").read()
    lost = sum(max(0, n - struct.unpack_from("<I", data, i * 236 + 212)[0]) for i, n in turns.items())
    shutil.rmtree(root, ignore_errors=True)
    return sum(turns.values()), lost, code


def shorten(bins, players):
    """The file cut to some records ahead of the checker, once the lock has
    been taken over: (cut, records after the run, checker's exit code)."""
    root, size = install(bins, players)
    checker = subprocess.Popen(["./prog/statwrd"], cwd=root, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # Taking the lock over first (a cut to the whole length cuts nothing),
    # so the cut itself comes at once.
    standin(bins, root, "--shorten", os.path.join(root, "game"), 0, players)
    cut = min(players - 1, max(0, position(root)) + 150)
    standin(bins, root, "--shorten", os.path.join(root, "game"), 0, cut)
    code = checker.wait()
    after = os.path.getsize(os.path.join(root, "game", "PLAYER.DAT")) // 236
    shutil.rmtree(root, ignore_errors=True)
    return cut, after, code


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--statwrd")
    ap.add_argument("--players", type=int, default=20000)
    ap.add_argument("--trials", type=int, default=3)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    bins = {k: os.path.join(build, k) for k in ("statwrd", "wardgen", "game-standin")}
    if args.statwrd:
        bins["statwrd"] = os.path.abspath(args.statwrd)
    print(f"## {bins['statwrd']}: {args.players} players, all over a maximum")
    print("| trial | game turns | game writes overwritten | checker exit |")
    print("|---|---|---|---|")
    broken = 0
    for trial in range(1, args.trials + 1):
        turns, lost, code = rewrites(bins, args.players)
        broken += lost > 0 or code != 0
        print(f"| rewrite {trial} | {turns} | {lost} ({100 * lost / max(1, turns):.0f}%) | {code} |")
    print("| trial | cut to (records) | records after the run | checker exit |")
    print("|---|---|---|---|")
    for trial in range(1, args.trials + 1):
        cut, after, code = shorten(bins, args.players)
        broken += after != cut
        print(f"| shorten {trial} | {cut} | {after} | {code} |")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
