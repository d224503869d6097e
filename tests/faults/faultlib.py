"""What the fault runs share: a scratch installation, the checker run, and
the checks that no file was lost or torn."""
import errno
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

CTRL_Z = b"\x1a"
# A cross build's programs run under the emulator the build names.
EMULATOR = os.environ.get("WARDEN_EMULATOR", "").split()
# The texts with which the programs say what failed.
MESSAGES = [b"Unable to load the file", b"does not exist!", b"could not be found.",
            b"WARNMSG.DAT, does not exist.", b"WARNMSG.DAT is missing",
            b"Unable to open/create file", b"Error Writing to file",
            b"is locked by another program!", b"Runtime error ", b"^C",
            # The line on standard error of a run-time error or a console
            # that failed: "statwrd: cannot write standard output: ..."
            b": cannot "]
# mail0.dat is there before the run (its spelling kept); MAIL1.DAT is made
# by it, in upper case as DOS makes names.
APPENDED = ["game/mail0.dat", "game/MAIL1.DAT", "game/LOGNOW.TXT", "logs/STATWRD.LOG"]
# Offsets of the statistics in a player record, in the order they are checked;
# lowering hit points sets two fields.
STAT_FIELDS = [(72, 78), (119,), (117,), (121,), (210,), (105,), (107,)]


def player_line(name, level=1, hpmax=20, hp=20, st=10, de=10, ch=1, kids=0, ff=15, uf=3, on=0, second=""):
    return f"{name}|{second}|{level}|{hpmax}|{hp}|{st}|{de}|{ch}|{kids}|{ff}|{uf}|{on}\n"


def make_installation(root, bins, players_text, news=0):
    """Lays out prog/, game/ and logs/ under root with files that already
    hold text (one ending in a Ctrl-Z), so appends have something to keep."""
    for d in ("prog", "game", "logs"):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    shutil.copy(bins["statwrd"], os.path.join(root, "prog", "statwrd"))
    if bins.get("ward-cfg") and os.path.exists(bins["ward-cfg"]):
        shutil.copy(bins["ward-cfg"], os.path.join(root, "prog", "ward-cfg"))
    subprocess.run(EMULATOR + [bins["wardgen"], "settings", os.path.join(root, "prog", "STATWRD.DAT"),
                    # Relative to the run's current directory, so a copy of the
                    # installation is a whole installation of its own.
                    "--game-dir", "game/", "--log-path", "logs/",
                    "--checks", "1111111", "--threshold", str(news), "--reserved-pattern"], check=True)
    with open(os.path.join(root, "prog", "WARNMSG.DAT"), "wb") as f:
        f.write(b"1hit points |OH to |CH\r\n\r\n3strength |OS to |CS\r\n5kids |OK to |CK\r\n4charm |CC\r\n")
    subprocess.run(EMULATOR + [bins["wardgen"], "players", os.path.join(root, "game", "PLAYER.DAT")],
                   input=players_text.encode(), check=True)
    with open(os.path.join(root, "game", "mail0.dat"), "wb") as f:
        f.write(b"an older letter\r\n" + CTRL_Z)
    with open(os.path.join(root, "game", "LOGNOW.TXT"), "wb") as f:
        f.write(b"yesterday's news\r\n")
    with open(os.path.join(root, "logs", "STATWRD.LOG"), "wb") as f:
        f.write(b"an older block\r\n")


def snapshot(root):
    files = {}
    for d in ("prog", "game", "logs"):
        for name in os.listdir(os.path.join(root, d)):
            path = os.path.join(root, d, name)
            try:
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        files[f"{d}/{name}"] = f.read()
            except FileNotFoundError:
                pass  # a lock file that went away while we looked
    return files


def mask_time(log):
    return re.sub(rb"AT: \d\d:\d\d:\d\d", b"AT: --:--:--", log)


def mask_settings(data):
    """STATWRD.DAT without its program directory, which names the copy of
    the installation that wrote it."""
    return data[:512] + data[768:] if data is not None and len(data) == 4796 else data


def record_states(old, new):
    """The states a record passes through on disk: its old bytes, then one
    more lowering written back each time, in the order of the checks."""
    states = [old]
    current = bytearray(old)
    for fields in STAT_FIELDS:
        if any(old[o:o + 2] != new[o:o + 2] for o in fields):
            for o in fields:
                current[o:o + 2] = new[o:o + 2]
            states.append(bytes(current))
    return states


def cut_at_ctrl_z(data):
    tail = data[-128:]
    i = tail.find(CTRL_Z)
    return data if i < 0 else data[:len(data) - len(tail) + i]


def is_subsequence(part, whole):
    it = iter(whole)
    return all(any(x == y for y in it) for x in part)


def check_files(before, golden, after, exit_code, output, can_report=True):
    """The invariants after a run that may have failed anywhere. Returns a
    list of what was broken. can_report is false when the fault also took
    the console (every write failing): then no message can be asked for."""
    broken = []
    # Player records: old, or a state the run writes; never torn; same size.
    old_p, new_p, got_p = before["game/PLAYER.DAT"], golden["game/PLAYER.DAT"], after.get("game/PLAYER.DAT")
    if got_p is None or len(got_p) != len(old_p):
        broken.append("PLAYER.DAT lost or resized")
    else:
        for i in range(0, len(old_p) // 236 * 236, 236):
            if got_p[i:i + 236] not in record_states(old_p[i:i + 236], new_p[i:i + 236]):
                broken.append(f"player record {i // 236} torn")
    # Settings: whole, old or new.
    got_s = after.get("prog/STATWRD.DAT")
    if mask_settings(got_s) not in (mask_settings(before["prog/STATWRD.DAT"]),
                                    mask_settings(golden["prog/STATWRD.DAT"])):
        broken.append(f"STATWRD.DAT is {len(got_s) if got_s is not None else 'gone'} bytes, neither old nor new")
    # Appended files: the old text, then whole lines of what the run appends.
    mails = [n for n in golden if re.fullmatch(r"game/(mail|MAIL)\d+\.(dat|DAT)", n)]
    for name in sorted(set(APPENDED) | set(mails)):
        old, new, got = before.get(name, b""), golden.get(name, b""), after.get(name)
        if name.endswith("STATWRD.LOG"):
            new, got = mask_time(new), mask_time(got) if got is not None else None
            # A run that stops before its total ends its block with one line
            # that says why, which a clean run does not write: what comes
            # before it must be the clean run's.
            if got is not None:
                got = re.sub(rb" ?Run stopped: [^\r\n]*\r\n\Z", b"", got)
        if got is None:
            if name in before:
                broken.append(f"{name} lost")
            continue
        if got == old:
            continue
        base = cut_at_ctrl_z(old)
        added = new[len(base):]
        if b"WARNMSG.DAT is missing" in output and name.lower().startswith("game/mail"):
            # A warning skipped because the template could not be read: the
            # lines sent are some of the clean run's, in order.
            if not got.startswith(base) or not is_subsequence(got[len(base):].split(b"\r\n"),
                                                              added.split(b"\r\n")):
                broken.append(f"{name} holds lines a clean run does not send")
        elif not got.startswith(base) or not added.startswith(got[len(base):]):
            broken.append(f"{name} is not its old text plus new lines")
        elif got[len(base):] and not got.endswith(b"\r\n"):
            broken.append(f"{name} ends with part of a line")
    if exit_code == 0:
        for name in golden:
            if name.endswith(("X", "x")) or "/." in name:
                continue
            g, a = golden[name], after.get(name)
            if name.endswith("STATWRD.LOG") and a is not None:
                g, a = mask_time(g), mask_time(a)
            if name.endswith("STATWRD.DAT"):
                g, a = mask_settings(g), mask_settings(a)
            if g != a:
                broken.append(f"exit 0 but {name} differs from a clean run")
    elif exit_code not in (-9, 137) and can_report and not any(m in output for m in MESSAGES):
        broken.append(f"exit {exit_code} without a message: {output[-200:]!r}")
    return broken


def leftovers(root):
    """Lock files and unfinished settings files a run left behind."""
    out = []
    for d in ("prog", "game", "logs"):
        for name in os.listdir(os.path.join(root, d)):
            if name.upper().endswith(("DAX", "LOX", "TXX")) or name.startswith(".STATWRD.DAT."):
                out.append(f"{d}/{name}")
    return sorted(out)


def run(cmd, cwd, timeout=60, stdin=None):
    """Runs a command in a process group of its own, so that a timeout also
    ends a program that strace let go of. An exec that met a program file
    another thread's fork still held open for writing (ETXTBSY, a race of
    the harness's threads) is tried again."""
    for attempt in range(5):
        try:
            code, out = run_once(cmd, cwd, timeout, stdin)
        except OSError as e:  # the exec of Popen itself met it
            if e.errno != errno.ETXTBSY or attempt == 4:
                raise
            code, out = 1, b"exec: Text file busy\n"
        if not (code == 1 and out.endswith(b"exec: Text file busy\n")):
            break
        time.sleep(0.1)
    return code, out


def run_once(cmd, cwd, timeout, stdin):
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = p.communicate(stdin, timeout=timeout)
        return p.returncode, out
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return "timeout", out or b""


def scratch(prefix):
    return tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("TMPDIR", "/tmp"))


def copy_installation(template, prefix):
    """A fresh copy of the installation at template, in a scratch directory."""
    root = scratch(prefix)
    shutil.rmtree(root)
    shutil.copytree(template, root)
    return root
