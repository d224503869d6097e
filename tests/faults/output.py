#!/usr/bin/env python3
"""Makes the console fail under a checker run and an editor save: output to
a full device (with standard error full too), a reader that goes away after
N bytes, a terminal (a pseudo-terminal) that goes away after N bytes. A
failed console write is never success: the checker finishes its file work
(every file as after a clean run), writes nothing more and exits 101 with a
line on standard error; the editor exits 101.

    output.py BUILD_DIR [--players 20000]
"""
import argparse
import os
import pty
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import check_files, copy_installation, leftovers, make_installation, run, scratch, snapshot

MESSAGE = b": cannot write "


def copy(template):
    return copy_installation(template, "output-")


def shell(root, command, stdin=None, reader=""):
    """Exit code of the program and its standard error; its output may go
    on to a reader."""
    code, out = run(["sh", "-c", f"{{ {command} 2>err; echo $? >code; }} {reader}"], cwd=root, stdin=stdin)
    with open(os.path.join(root, "code")) as f:
        code = int(f.read())
    with open(os.path.join(root, "err"), "rb") as f:
        err = f.read()
    for name in ("code", "err"):
        os.unlink(os.path.join(root, name))
    return code, err


def on_a_terminal_that_goes_away(root, command, after_bytes):
    """Runs command with its output on a pseudo-terminal whose other side is
    closed after after_bytes bytes have been read."""
    master, slave = pty.openpty()
    p = subprocess.Popen(["sh", "-c", command], cwd=root, stdin=subprocess.DEVNULL, stdout=slave,
                         stderr=subprocess.PIPE, start_new_session=True)
    os.close(slave)
    got = 0
    try:
        while got < after_bytes:
            chunk = os.read(master, 4096)
            if not chunk:
                break
            got += len(chunk)
    except OSError:
        pass  # the program ended and closed its side first
    os.close(master)
    try:
        _, err = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        _, err = p.communicate()
        return "timeout", err
    return p.returncode, err


def verdict(before, golden, after, code, err, root, may_succeed, pipe=False):
    """pipe: standard output is a pipe whose reader went away, which ends
    the run as a Unix filter: exit 141, nothing on standard error."""
    broken = []
    failed = 141 if pipe else 101
    if code == 0 and not may_succeed:
        broken.append("exit 0 after a failed console write")
    if code not in (0, failed):
        broken.append(f"exit {code}")
    if code == 101 and MESSAGE not in err:
        broken.append(f"exit 101 without the line on standard error: {err[-160:]!r}")
    if code == 141 and err:
        broken.append(f"exit 141 with standard error: {err[-160:]!r}")
    if code == 0 and err:
        broken.append(f"exit 0 with standard error: {err[-160:]!r}")
    # The file work finished: every file as after a clean run.
    broken += check_files(before, golden, after, 0, err)
    if leftovers(root):
        broken.append(f"left {leftovers(root)}")
    return broken


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--players", type=int, default=20000)
    args = ap.parse_args()
    bins = {k: os.path.join(args.build, k) for k in ("statwrd", "wardgen", "ward-cfg")}
    template = scratch("output-template-")
    make_installation(template, bins, "")
    subprocess.run([bins["wardgen"], "random-players", os.path.join(template, "game", "PLAYER.DAT"),
                    str(args.players), "10", "7"], check=True)
    goldens = {}
    for program, command, stdin in (("statwrd", "./prog/statwrd", None), ("ward-cfg", "./prog/ward-cfg", b"q")):
        root = copy(template)
        code, out = run(["sh", "-c", command + " >/dev/null"], cwd=root, stdin=stdin)
        if code != 0:
            sys.exit(f"the clean {program} run failed: {code} {out[-300:]!r}")
        goldens[program] = snapshot(root)
        shutil.rmtree(root, ignore_errors=True)
    # How much the checker writes, from a clean run of its own.
    root = copy(template)
    total = len(run(["./prog/statwrd"], cwd=root)[1])
    shutil.rmtree(root, ignore_errors=True)
    cases = [("statwrd", "standard output on /dev/full", None, "./prog/statwrd >/dev/full", "", False),
             ("ward-cfg", "standard output on /dev/full (scripted)", b"q", "./prog/ward-cfg >/dev/full", "",
              False)]
    # The pipe holds 64 KiB: a reader that goes away later than that from
    # the end cannot be noticed, and the run may rightly succeed.
    for n in (0, 1, 100, 4096, 8192, 65536, total // 2, total - 1):
        cases.append(("statwrd", f"a reader that goes away after {n} bytes", None, "./prog/statwrd",
                      f"| head -c {n} >/dev/null", total - n <= 65536))
    results, bad = [], 0
    for program, what, stdin, command, reader, may_succeed in cases:
        root = copy(template)
        before = snapshot(root)
        code, err = shell(root, command, stdin, reader)
        broken = verdict(before, goldens[program], snapshot(root), code, err, root, may_succeed,
                         pipe=reader.startswith("|"))
        bad += bool(broken)
        results.append((program, what, code, err, broken))
        shutil.rmtree(root, ignore_errors=True)
    root = copy(template)
    before = snapshot(root)
    code, _ = run(["sh", "-c", "./prog/statwrd >/dev/full 2>/dev/full"], cwd=root)
    broken = verdict(before, goldens["statwrd"], snapshot(root), code, b": cannot write ", root, False)
    bad += bool(broken)
    results.append(("statwrd", "standard output and error on /dev/full", code, b"(full too)", broken))
    shutil.rmtree(root, ignore_errors=True)
    for n in (0, 1, 4096, total // 2):
        root = copy(template)
        before = snapshot(root)
        code, err = on_a_terminal_that_goes_away(root, "./prog/statwrd", n)
        broken = verdict(before, goldens["statwrd"], snapshot(root), code, err, root, False)
        bad += bool(broken)
        results.append(("statwrd", f"a terminal that goes away after {n} bytes", code, err, broken))
        shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(template, ignore_errors=True)
    print(f"## A console that fails ({args.players} players, 10% over a maximum, {total} bytes of output)")
    print("| program | output | exit code | standard error | files as after a clean run |")
    print("|---|---|---|---|---|")
    for program, what, code, err, broken in results:
        line = err.decode(errors="replace").strip().replace("|", "\\|") or "(nothing)"
        print(f"| {program} | {what} | {code} | {line} | "
              f"{'yes' if not broken else 'BROKEN: ' + '; '.join(b[:120] for b in broken[:4])} |")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
