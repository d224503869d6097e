#!/usr/bin/env python3
"""Starts the checker and an editor save with every combination of standard
input, output and error closed (`statwrd >&-`, as some schedulers and
daemons start jobs) and checks that every file ends exactly as after a run
with all three open: no data file may take the place of a closed descriptor.

    descriptors.py BUILD_DIR [--players 2000]
"""
import argparse
import itertools
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import check_files, copy_installation, leftovers, make_installation, run, scratch, snapshot

REDIRECT = {0: "<&-", 1: ">&-", 2: "2>&-"}
EDITOR_KEYS = b"2\x1bOS1 120\rqQ"  # level 2's hit points to 120, then save


def copy(template):
    return copy_installation(template, "fds-")


def one(template, golden, program, closed):
    root = copy(template)
    before = snapshot(root)
    if program == "statwrd":
        command = "./prog/statwrd"
    else:
        # The keys come from a file, so that closing descriptor 0 leaves
        # the editor none, as it would a job started without input.
        with open(os.path.join(root, "keys"), "wb") as f:
            f.write(EDITOR_KEYS)
        command = "./prog/ward-cfg <keys"
    redirects = " ".join(REDIRECT[fd] for fd in closed)
    # Later redirections win: a closed descriptor 0 replaces "<keys".
    code, out = run(["sh", "-c", f"{command} {redirects}"], cwd=root)
    after = snapshot(root)
    after.pop("keys", None)
    broken = []
    if program == "ward-cfg" and 0 in closed:
        # No keys at all: the end of input before Q is Ctrl-C, nothing saved.
        if code != 255:
            broken.append(f"exit {code}, expected 255")
        if after != before:
            broken.append("files changed without a key")
    else:
        if code != 0:
            broken.append(f"exit {code}: {out[-200:]!r}")
        broken += check_files(before, golden, after, 0, out)
    if leftovers(root):
        broken.append(f"left {leftovers(root)}")
    shutil.rmtree(root, ignore_errors=True)
    return code, broken


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--players", type=int, default=2000)
    args = ap.parse_args()
    bins = {k: os.path.join(args.build, k) for k in ("statwrd", "wardgen", "ward-cfg")}
    template = scratch("fds-template-")
    make_installation(template, bins, "")
    # Enough console text to be written while the player file and the log
    # are open, which is when a data file would have taken descriptor 1.
    subprocess.run([bins["wardgen"], "random-players", os.path.join(template, "game", "PLAYER.DAT"),
                    str(args.players), "10", "7"], check=True)
    results, bad = [], 0
    for program in ("statwrd", "ward-cfg"):
        golden_root = copy(template)
        with open(os.path.join(golden_root, "keys"), "wb") as f:
            f.write(EDITOR_KEYS)
        command = "./prog/statwrd" if program == "statwrd" else "./prog/ward-cfg <keys"
        code, out = run(["sh", "-c", command + " >/dev/null"], cwd=golden_root)
        if code != 0:
            sys.exit(f"the clean {program} run failed: {code} {out[-300:]!r}")
        golden = snapshot(golden_root)
        golden.pop("keys", None)
        shutil.rmtree(golden_root, ignore_errors=True)
        for n in (1, 2, 3):
            for closed in itertools.combinations((0, 1, 2), n):
                code, broken = one(template, golden, program, closed)
                bad += bool(broken)
                results.append((program, closed, code, broken))
    shutil.rmtree(template, ignore_errors=True)
    print(f"## Closed standard descriptors ({args.players} players, 10% over a maximum)")
    print("| program | closed | exit code | files as after a run with all three open |")
    print("|---|---|---|---|")
    for program, closed, code, broken in results:
        names = ", ".join(str(fd) for fd in closed)
        verdict = "yes" if not broken else "BROKEN: " + "; ".join(b[:120] for b in broken[:4])
        if program == "ward-cfg" and 0 in closed and not broken:
            verdict = "no keys: nothing saved, as at the end of input"
        print(f"| {program} | {names} | {code} | {verdict} |")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
