#!/usr/bin/env python3
"""Faults that failing every file operation in turn once found, each
replayed on its own: the mend must hold. Part of the default tests.

    regressions.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import (EMULATOR, check_files, leftovers, make_installation, mask_settings, player_line, run, scratch,
                      snapshot)

PLAYERS = player_line("Bob", hpmax=300, hp=290, st=150, kids=9) + player_line("Ann", level=2, ch=61)


def ordinal(root, command, stdin, path, pick):
    """The ordinal, among the calls of one syscall on one path, of the call
    `pick` chooses from the traced lines (syscall name, line)."""
    log = os.path.join(root, "pick.log")
    only = ["-P", path] if path else []
    run(["strace", "-f", "-o", log] + only + ["-e", "trace=openat,newfstatat,pread64"] + command, cwd=root,
        stdin=stdin)
    lines = [l.split(None, 1)[1] for l in open(log, errors="replace") if "(" in l and l.split(None, 1)[1][:1].isalpha()]
    os.unlink(log)
    return pick(lines)


def fstat_after(open_text, nth=1, last=False):
    """Picks the nth fstat of the descriptor that an open matching
    open_text returned (of the last such open, with last)."""
    def pick(lines):
        count, fd, seen, found = 0, None, 0, None
        for line in lines:
            if line.startswith("newfstatat("):
                count += 1
                if fd is not None and line.startswith(f"newfstatat({fd}, \"\""):
                    seen += 1
                    if seen == nth:
                        found = ("newfstatat", count)
                        fd = None
                        if not last:
                            return found
            elif line.startswith("openat(") and open_text in line and "= " in line:
                fd, seen = line.rsplit("= ", 1)[1].split()[0], 0
        if found:
            return found
        raise SystemExit(f"no fstat after an open with {open_text!r} in the trace")
    return pick


def read_after(open_text):
    """Picks the first read at a position of the descriptor that an open
    matching open_text returned."""
    def pick(lines):
        count, fd = 0, None
        for line in lines:
            if line.startswith("pread64("):
                count += 1
                if fd is not None and line.startswith(f"pread64({fd},"):
                    return "pread64", count
            elif line.startswith("openat(") and open_text in line and "= " in line:
                fd = line.rsplit("= ", 1)[1].split()[0]
        raise SystemExit(f"no read after an open with {open_text!r} in the trace")
    return pick


def nth_stat(path_text, nth):
    """Picks the nth stat of a name holding path_text."""
    def pick(lines):
        count, seen = 0, 0
        for line in lines:
            if line.startswith("newfstatat("):
                count += 1
                if path_text in line.split(",", 2)[1]:
                    seen += 1
                    if seen == nth:
                        return "newfstatat", count
        raise SystemExit(f"no stat number {nth} of {path_text!r} in the trace")
    return pick


def case(bins, title, command, stdin, path, pick, expect):
    template = scratch("regress-")
    make_installation(template, bins, PLAYERS)
    golden_root = scratch("regress-golden-")
    shutil.rmtree(golden_root)
    shutil.copytree(template, golden_root)
    run(command, cwd=golden_root, stdin=stdin)
    golden = snapshot(golden_root)
    probe = scratch("regress-probe-")
    shutil.rmtree(probe)
    shutil.copytree(template, probe)
    inject = ""
    if pick:
        name, n = ordinal(probe, command, stdin, path, pick)
        inject = f"inject={name}:error=EIO:when={n}"
    else:
        inject = "inject=newfstatat:error=EIO"
    before = snapshot(template)
    only = ["-P", path] if path else []
    code, out = run(["strace", "-f", "-o", os.path.join(template, "strace.log")] + only + ["-e", inject] + command,
                    cwd=template, stdin=stdin, timeout=40)
    with open(os.path.join(template, "strace.log"), errors="replace") as f:
        injected = [l.split(None, 1)[1].strip() for l in f if "INJECTED" in l]
    os.unlink(os.path.join(template, "strace.log"))
    after = snapshot(template)
    broken = check_files(before, golden, after, code, out) if code != "timeout" else ["hung"]
    if not injected:
        broken.append("the fault was never injected")
    if os.environ.get("VERBOSE"):
        print("   injected:", injected[:1])
    broken += expect(code, out, after, golden, template)
    for d in (template, golden_root, probe):
        shutil.rmtree(d, ignore_errors=True)
    print(f"{'ok' if not broken else 'FAILED'}: {title}" + "".join(f"\n    {b}" for b in broken))
    return not broken


def main():
    build = os.path.abspath(sys.argv[1])
    if not shutil.which("strace"):
        print("strace is not installed; skipped")
        return 77
    bins = {k: os.path.join(build, k) for k in ("statwrd", "wardgen", "ward-cfg")}
    checker, editor = EMULATOR + ["./prog/statwrd"], EMULATOR + ["./prog/ward-cfg"]

    def failed_with_report(code, out, after, golden, root):
        return [] if code != 0 and b"Runtime error" in out else [f"exit {code}, no run-time error: {out[-120:]!r}"]

    def no_lock_left(code, out, after, golden, root):
        return [f"left {leftovers(root)}"] if leftovers(root) else []

    def settings_kept(code, out, after, golden, root):
        same = mask_settings(after.get("prog/STATWRD.DAT")) == mask_settings(golden["prog/STATWRD.DAT"])
        return [] if code == 0 and same else [f"exit {code}; the sysop's settings were replaced"]

    def gave_up_on_lock(code, out, after, golden, root):
        return [] if code == 1 and b"is locked by another program!" in out else [f"exit {code}: {out[-120:]!r}"]

    def plant_lock(root):
        open(os.path.join(root, "game", "PLAYER.DAX"), "wb").close()

    results = [
        case(bins, "the size of a mail file opened for appending cannot be read", checker, None,
             None, fstat_after("mail0.dat\", O_RDWR|O_CREAT|O_APPEND", nth=2), failed_with_report),
        case(bins, "the end of a mail file opened for appending cannot be read", checker, None,
             None, read_after("mail0.dat\", O_RDWR|O_CREAT|O_APPEND"), failed_with_report),
        case(bins, "the identity of a new lock cannot be read", checker, None,
             None, fstat_after("MAIL0.DAX", last=True), no_lock_left),
        case(bins, "the editor's presence test of STATWRD.DAT fails", editor, b"q",
             None, nth_stat("prog/STATWRD.DAT\"", 2), settings_kept),
    ]
    # A lock that is there but whose presence cannot be read: waited for
    # with the bound, never spun on.
    template = scratch("regress-lock-")
    make_installation(template, bins, PLAYERS)
    plant_lock(template)
    code, out = run(["strace", "-f", "-o", "/dev/null", "-P", "game/PLAYER.DAX", "-e", "inject=newfstatat:error=EIO"]
                    + checker, cwd=template, timeout=60)
    broken = gave_up_on_lock(code, out, None, None, template)
    print(f"{'ok' if not broken else 'FAILED'}: a lock whose presence cannot be read" +
          "".join(f"\n    {b}" for b in broken))
    shutil.rmtree(template, ignore_errors=True)
    results.append(not broken)
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
