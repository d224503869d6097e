#!/usr/bin/env bash
# Measures whether DOSBox's "create new file" (INT 21h AH=5Bh) is atomic
# against a Linux open(O_CREAT|O_EXCL) of the same name at the same moment.
# A measurement, not a test (docs/dosbox-peer.md gives the figures):
#
#   DOS    PEER.COM's race step: TRIES creates-new of C:\RACE.DAX; each one
#          made gets "D" written into it, is closed and deleted.
#   Linux  a loop of O_EXCL creates of RACE.DAX for as long as DOS runs;
#          each one made gets "L" written into it, is held HOLD_US
#          microseconds, read back through its own descriptor and deleted.
#
# Both sides own the file at once when Linux reads back anything but "L"
# (DOS's create truncated Linux's file and wrote into it). Then strace shows
# the host calls of one create-new, which tell why.
#
# usage: create_race.sh PEER.COM [TRIES [HOLD_US]]   (defaults 20000, 200)
set -uo pipefail
PEER=${1:?usage: create_race.sh PEER.COM [TRIES [HOLD_US]]}
TRIES=${2:-20000}
HOLD_US=${3:-200}
command -v dosbox >/dev/null || { echo "dosbox is not installed" >&2; exit 1; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-race.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/game" "$scratch/dos" "$scratch/home"
cp -- "$PEER" "$scratch/dos/PEER.COM"
printf 'race C:\\RACE.DAX %s\r\n' "$TRIES" > "$scratch/dos/STEPS.TXT"
. "$(dirname "$0")/dosbox_lib.sh"
write_dosbox_conf "$scratch/dosbox.conf"
dosbox_run() {
  HOME=$scratch/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 300 "$@" \
    -conf "$scratch/dosbox.conf" -c "mount c \"$scratch/game\"" -c "mount d \"$scratch/dos\"" \
    -c c: -c 'D:\PEER.COM' -c exit > "$scratch/dosbox.log" 2>&1 < /dev/null
}

start=${EPOCHREALTIME/./}
dosbox_run dosbox &
dospid=$!
python3 - "$scratch/game/RACE.DAX" "$dospid" "$HOLD_US" <<'EOF'
import os, sys, time
path, dospid, hold = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) / 1e6
made = there = both = 0
def dos_running():
    try:
        with open(f"/proc/{dospid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False
while dos_running():
    try:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o644)
    except FileExistsError:
        there += 1
        continue
    made += 1
    os.write(fd, b"L")
    end = time.perf_counter() + hold
    while time.perf_counter() < end:
        pass
    if os.pread(fd, 16, 0) != b"L":
        both += 1
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    os.close(fd)
print(f"linux: made {made}, found there {there}, owned by both sides at once {both}")
EOF
wait "$dospid"
echo "dos:   $(tr -d '\r' < "$scratch/dos/REPORT.TXT" | head -1) ($(( (${EPOCHREALTIME/./} - start) / 1000 )) ms)"

# The host calls of one create-new.
printf 'race C:\\RACE.DAX 1\r\n' > "$scratch/dos/STEPS.TXT"
rm -f "$scratch/dos/REPORT.TXT"
if command -v strace >/dev/null; then
  dosbox_run strace -f -o "$scratch/strace.txt" dosbox
  echo "host calls of one create-new in DOSBox (strace):"
  grep -E 'RACE\.DAX' "$scratch/strace.txt" | grep -vE 'read\(|write\(' | sed -E 's/^[0-9]+ +/  /; s#"[^"]*/RACE.DAX"#".../RACE.DAX"#'
fi
