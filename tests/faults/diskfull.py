#!/usr/bin/env python3
"""Runs the checker (and the editor's save) with the log, the game directory
or the program directory on a tiny tmpfs filled to its last pages, as root,
and checks that a full disk never tears or loses a file and is reported.

    diskfull.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from faultlib import check_files, make_installation, mask_settings, player_line, run, scratch, snapshot

PAGE = 4096


def mount(where, size):
    os.makedirs(where, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", where], check=True)


def fill(where, leave):
    """Fills the file system at where so that `leave` bytes stay free."""
    st = os.statvfs(where)
    free = st.f_bavail * st.f_frsize
    if free > leave:
        with open(os.path.join(where, "filler"), "wb") as f:
            f.write(b"\0" * (free - leave))


def case(bins, place, players, leave, command, stdin=None, news_bytes=0):
    """One run with the directory `place` (prog, game or logs) on a full
    tmpfs. Returns (exit code, output, broken invariants)."""
    root = scratch("full-")
    make_installation(root, bins, players)
    if news_bytes:
        # Old news filling most of a page, so that the new lines need another.
        with open(os.path.join(root, "game", "LOGNOW.TXT"), "wb") as f:
            f.write((b"n" * 78 + b"\r\n") * (news_bytes // 80))
    golden_root = scratch("full-golden-")
    shutil.rmtree(golden_root)
    shutil.copytree(root, golden_root)
    code, out = run(command, cwd=golden_root, stdin=stdin)
    assert code == 0, out
    golden = snapshot(golden_root)
    shutil.rmtree(golden_root)
    # Move the directory onto the small file system.
    keep = os.path.join(root, place + ".disk")
    os.rename(os.path.join(root, place), keep)
    size = 16 * 1024
    if place == "prog":
        # The programs live there too: room for them, then 32 KiB to fill.
        size = 32 * 1024 + sum((os.path.getsize(os.path.join(keep, n)) + PAGE - 1) // PAGE * PAGE
                               for n in os.listdir(keep))
    mnt = os.path.join(root, place)
    mount(mnt, size)
    try:
        for name in os.listdir(keep):
            shutil.copy2(os.path.join(keep, name), os.path.join(mnt, name))
        before = snapshot(root)
        fill(mnt, leave)
        code, out = run(command, cwd=root, stdin=stdin)
        after = snapshot(root)
        after.pop(f"{place}/filler", None)
        before.pop(f"{place}/filler", None)
        broken = check_files(before, golden, after, code, out)
        if code != 0 and b"101" not in out and b"Error Writing" not in out:
            broken.append(f"exit {code} but not for the full disk: {out[-200:]!r}")
        if os.path.exists(os.path.join(mnt, "filler")):
            os.unlink(os.path.join(mnt, "filler"))
        code2, out2 = run(command, cwd=root, stdin=stdin)
        if code2 != 0:
            broken.append(f"with space again the next run exits {code2}: {out2[-200:]!r}")
        return code, out, broken
    finally:
        subprocess.run(["umount", mnt], check=False)
        shutil.rmtree(root, ignore_errors=True)


def main():
    if os.geteuid() != 0:
        print("diskfull.py needs root to mount a tmpfs; skipped")
        return 0
    build = sys.argv[1]
    bins = {k: os.path.join(build, k) for k in ("statwrd", "wardgen", "ward-cfg")}
    many = "".join(player_line(f"P{i}", hpmax=300, st=150, kids=9) for i in range(40))
    two = player_line("Bob", hpmax=300) + player_line("Ann", hpmax=300)
    one = player_line("Bob", hpmax=300)
    cases = [("log", "logs", many, 0), ("mail", "game", two, 0), ("news", "game", one, 4000),
             ("checker settings save", "prog", one, 0)]
    results, bad = [], 0
    for title, place, players, news_bytes in cases:
        for leave in (0, PAGE, 2 * PAGE, 3 * PAGE):
            code, out, broken = case(bins, place, players, leave, ["./prog/statwrd"], news_bytes=news_bytes)
            results.append((title, leave, code, broken))
    if os.path.exists(bins["ward-cfg"]):
        for leave in (0, PAGE, 2 * PAGE):
            code, out, broken = case(bins, "prog", one, leave, ["./prog/ward-cfg"], b"q")
            results.append(("editor settings save", leave, code, broken))
    print("| file on the full disk | bytes left free | exit code | invariants |")
    print("|---|---|---|---|")
    for title, leave, code, broken in results:
        bad += bool(broken)
        print(f"| {title} | {leave} | {code} | {'kept' if not broken else 'BROKEN: ' + '; '.join(b[:160] for b in broken)} |")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
