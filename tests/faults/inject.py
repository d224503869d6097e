#!/usr/bin/env python3
"""Fails every file operation of a checker run (and of an editor save) in
turn with strace's fault injection, and checks after each run that every
file is whole: player records old or as the run writes them, STATWRD.DAT
old or new, appended files their old text plus whole new lines, a message
for every failure, and a next run that clears the locks and succeeds.

    inject.py BUILD_DIR [--errnos ENOSPC,EIO,EACCES] [--jobs 8] [--limit N]
"""
import argparse
import collections
import concurrent.futures
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import (check_files, mask_settings, leftovers, make_installation, player_line, run, scratch, snapshot)

SYSCALLS = ["openat", "read", "write", "pread64", "pwrite64", "close", "newfstatat", "fstat",
            "ftruncate", "fsync", "rename", "unlink", "getdents64", "lseek", "fchmod", "fcntl", "flock",
            "unlinkat", "renameat", "renameat2", "linkat", "fstatfs", "inotify_init1",
            "inotify_add_watch"]
PLAYERS = (player_line("Bob", hpmax=300, hp=290, st=150, kids=9) + player_line("Alice", level=2, ch=61) +
           player_line("Quiet") + player_line("Online", hpmax=999, on=1))


def traced_calls(root, command, stdin=None):
    """(syscall, ordinal) of every file operation the program itself makes:
    the ordinals count from the start as strace's injection does, but calls
    of the dynamic loader before main are left out."""
    log = os.path.join(root, "trace.log")
    run(["strace", "-f", "-o", log, "-e", "trace=" + ",".join(SYSCALLS + ["readlink"])] + command,
        cwd=root, stdin=stdin)
    counts = collections.Counter()
    calls, started = [], False
    with open(log, errors="replace") as f:
        for line in f:
            parts = line.split(None, 1)
            if len(parts) < 2 or "(" not in parts[1]:
                continue
            name = parts[1].split("(", 1)[0]
            if name == "readlink" and "/proc/self/exe" in parts[1]:
                started = True
                continue
            if name not in SYSCALLS:
                continue
            counts[name] += 1
            if started:
                calls.append((name, counts[name]))
    os.unlink(log)
    return calls


def one_case(template, golden, command, stdin, name, mode, recover):
    root = scratch("fault-")
    shutil.rmtree(root)
    shutil.copytree(template, root, symlinks=True)
    before = snapshot(root)
    log = os.path.join(root, "strace.log")
    code, out = run(["strace", "-f", "-o", log, "-e", "trace=" + name, "-e", f"inject={name}:{mode}"] + command,
                    cwd=root, stdin=stdin)
    with open(log, errors="replace") as f:
        fired = "INJECTED" in f.read() or "signal=KILL" in mode
    os.unlink(log)
    after = snapshot(root)
    can_report = not (name == "write" and mode.endswith("+"))
    broken = check_files(before, golden, after, code, out, can_report) if code != "timeout" else ["hung"]
    left = leftovers(root)
    # Every stop the program makes itself removes the locks it holds and
    # its temporary file; only a delete that fails can leave one.
    if code not in (-9, 137, "timeout") and left and name not in ("unlink", "unlinkat"):
        broken.append(f"exit {code} left {left}")
    code2, out2 = run(recover, cwd=root, stdin=stdin)
    again = snapshot(root)
    if code2 != 0:
        broken.append(f"next run exit {code2}: {out2[-160:]!r}")
    for key in ("game/PLAYER.DAT", "prog/STATWRD.DAT"):
        if key in golden and mask_settings(again.get(key)) != mask_settings(golden[key]) and \
                key == command_target(command):
            broken.append(f"next run left {key} unlike a clean run")
    # The next run clears every lock it meets; one left on a file it never
    # needed waits for whoever needs that file next. It adds none.
    added = set(leftovers(root)) - set(left)
    if [l for l in added if not l.startswith("prog/.STATWRD")]:
        broken.append(f"the next run left locks: {sorted(added)}")
    shutil.rmtree(root, ignore_errors=True)
    return name, mode, code, fired, broken, left


def command_target(command):
    return "prog/STATWRD.DAT" if command[0].endswith("ward-cfg") else "game/PLAYER.DAT"


def campaign(title, template, command, stdin, errnos, jobs, limit):
    golden_root = scratch("golden-")
    shutil.rmtree(golden_root)
    shutil.copytree(template, golden_root, symlinks=True)
    code, out = run(command, cwd=golden_root, stdin=stdin)
    if code != 0:
        sys.exit(f"{title}: the clean run failed ({code}): {out!r}")
    golden = snapshot(golden_root)
    calls_root = scratch("calls-")
    shutil.rmtree(calls_root)
    shutil.copytree(template, calls_root, symlinks=True)
    calls = traced_calls(calls_root, command, stdin)
    shutil.rmtree(calls_root, ignore_errors=True)
    shutil.rmtree(golden_root, ignore_errors=True)
    if limit:
        calls = calls[:limit]
    modes = []
    for e in errnos:
        modes += [f"error={e}:when={{n}}", f"error={e}:when={{n}}+"]
    modes.append("signal=KILL:when={n}")
    cases = [(name, m.format(n=n)) for name, n in calls for m in modes]
    stats = collections.defaultdict(lambda: [0, 0, 0, 0])  # runs, fired, kept, left locks
    failures = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = [pool.submit(one_case, template, golden, command, stdin, name, mode, command)
                   for name, mode in cases]
        for fut in concurrent.futures.as_completed(futures):
            name, mode, code, fired, broken, left = fut.result()
            kind = mode.split(":")[0] + ("+" if mode.endswith("+") else "")
            s = stats[kind]
            s[0] += 1
            s[1] += fired
            s[2] += not broken
            s[3] += bool(left)
            if broken:
                failures.append((name, mode, code, broken))
    print(f"\n## {title}: {len(calls)} file operations, {len(cases)} runs")
    print("| fault | runs | fault fired | every invariant kept | left a lock or temp file |")
    print("|---|---|---|---|---|")
    for kind in sorted(stats):
        runs, fired, kept, left = stats[kind]
        print(f"| {kind} | {runs} | {fired} | {kept} | {left} |")
    for name, mode, code, broken in sorted(failures)[:40]:
        print(f"- BROKEN {name} {mode} exit {code}: {'; '.join(broken)}")
    return len(failures)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--errnos", default="ENOSPC,EIO,EACCES")
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--limit", type=int, default=0)
    args = ap.parse_args()
    bins = {k: os.path.join(args.build, k) for k in ("statwrd", "wardgen", "ward-cfg")}
    template = scratch("template-")
    make_installation(template, bins, PLAYERS)
    errnos = args.errnos.split(",")
    bad = campaign("checker run", template, ["./prog/statwrd"], None, errnos, args.jobs, args.limit)
    if os.path.exists(bins["ward-cfg"]):
        bad += campaign("editor save", template, ["./prog/ward-cfg"], b"q", errnos, args.jobs, args.limit)
    shutil.rmtree(template, ignore_errors=True)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
