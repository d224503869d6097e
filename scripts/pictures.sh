#!/usr/bin/env bash
# The README's pictures, made from real runs: the checker on the demo
# installation and the editor's four screens, each drawn in a tmux pane
# (TERM=xterm-256color, C.UTF-8), captured with its colours and turned into
# SVG by scripts/ansi_to_svg.py.
#
#   scripts/pictures.sh [BUILD_DIR]            # writes docs/pictures/*.svg (BUILD_DIR default build/)
#   scripts/pictures.sh --check [BUILD_DIR]    # fails when a picture no longer matches the programs
#
# The pictures hold nothing that changes from run to run: the editor is
# shown on settings with fixed paths, the checker's table has no path, and
# its banner's date is the DOS program's own.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
check=""
[ "${1:-}" = --check ] && { check=yes; shift; }
build=$(cd "${1:-$ROOT/build}" && pwd)
for tool in tmux python3; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed; the pictures were not made"; exit 77; }
done
for program in statwrd ward-cfg wardgen; do
  [ -x "$build/$program" ] || { echo "pictures.sh: no $build/$program; build it first" >&2; exit 1; }
done
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset STATWARDEN_DIR NO_COLOR

scratch=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-pictures.XXXXXX")
# A tmux server of its own, on a socket in the scratch directory.
unset TMUX TMUX_PANE
printf 'set -g status off\n' > "$scratch/tmux.conf"
T() { tmux -S "$scratch/tmux.socket" -f "$scratch/tmux.conf" "$@"; }
cleanup() {
  T kill-server 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits until the pane shows TEXT (about 30 s at most).
wait_for() {
  for _ in $(seq 300); do
    T capture-pane -p -t pictures 2> /dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "pictures.sh: the screen never showed '$1'; it shows:" >&2
  T capture-pane -p -t pictures >&2 || true
  exit 1
}

# Captures the pane as picture NAME, ROWS rows of 80 columns.
picture() {
  local name=$1 rows=$2 title=$3
  T capture-pane -e -p -t pictures > "$scratch/$name.ansi"
  python3 "$ROOT/scripts/ansi_to_svg.py" 80 "$rows" "$title" < "$scratch/$name.ansi" > "$scratch/out/$name.svg"
}

start() {
  T new-session -d -s pictures -x 80 -y "$1" "env TERM=xterm-256color $2; sleep 600"
}

mkdir "$scratch/out"
demo=$scratch/demo
DEMO_PLAYERS=$(sed -n '/^"\$B\/wardgen" players/,/^PLAYERS$/p' "$ROOT/scripts/demo.sh" | sed '1d;$d')
mkdir -p "$demo/bbs" "$demo/lord" "$demo/logs"
cp "$build/statwrd" "$build/ward-cfg" "$ROOT/share/WARNMSG.DAT" "$demo/bbs/"
# The settings and players of scripts/demo.sh.
"$build/wardgen" settings "$demo/bbs/STATWRD.DAT" --game-dir "$demo/lord/" --log-path "$demo/logs/" \
  --checks 1111111 --threshold 0 --exempt 1 "Barak" > /dev/null
"$build/wardgen" players "$demo/lord/PLAYER.DAT" <<< "$DEMO_PLAYERS"

start 26 "$demo/bbs/statwrd"
wait_for "Total Violations"
picture statwrd-run 25 "statwrd: the checker's table on the demo installation"
T kill-server

# The editor on settings with fixed paths (it needs no game to show them).
cfg=$scratch/cfg
mkdir "$cfg"
cp "$build/ward-cfg" "$cfg/"
"$build/wardgen" settings "$cfg/STATWRD.DAT" --game-dir /srv/bbs/lord/ --log-path /srv/bbs/logs/ \
  --checks 1111111 --threshold 0 --exempt 1 "Barak" > /dev/null
start 25 "$cfg/ward-cfg"
wait_for "[1,2,3] Edit"
picture ward-cfg-main 24 "ward-cfg: the main menu"
T send-keys -t pictures 1
wait_for "LORD Directory"
picture ward-cfg-general 24 "ward-cfg: the general settings"
T send-keys -t pictures q
wait_for "[1,2,3] Edit"
T send-keys -t pictures 2
wait_for "Level"
picture ward-cfg-levels 24 "ward-cfg: the limits of a level"
T send-keys -t pictures q
wait_for "[1,2,3] Edit"
T send-keys -t pictures 3
wait_for "Barak"
picture ward-cfg-exempt 24 "ward-cfg: the exempt players"
T kill-server

dest=$ROOT/docs/pictures
if [ -z "$check" ]; then
  mkdir -p "$dest"
  cp "$scratch"/out/*.svg "$dest/"
  ls "$dest"/*.svg
  exit 0
fi
failed=""
for made in "$scratch"/out/*.svg; do
  name=${made##*/}
  if ! cmp -s "$made" "$dest/$name"; then
    echo "FAIL: docs/pictures/$name no longer matches what the programs draw:"
    diff "$dest/$name" "$made" | head -20 || true
    failed=yes
  fi
done
[ -z "$failed" ] || { echo "Run: bash scripts/pictures.sh, and look at the new pictures before committing them."; exit 1; }
echo "pictures: all $(ls "$scratch"/out/*.svg | wc -l) match the programs"
