#!/usr/bin/env bash
# The Windows programs as a sysop at a console sees them, against the Linux
# programs on the same files and keys, cell for cell: the editor's main menu
# and its three screens, and the checker's table with a violation, an
# on-now and an exempt row.
#
#   console_test.sh NATIVE_BUILD WINDOWS_BUILD [PICTURES_DIR]
#
# Linux: each program in a tmux pane (TERM=xterm-256color), its screen read
# with capture-pane and its colours turned back into DOS attributes.
# Windows, twice: in Wine's console window (wineconsole under Xvfb), the
# cells read back from the console by console-snap.exe, and in a terminal
# (wine in a tmux pane), read as the Linux side is. Every screen of each
# must equal the Linux one. With PICTURES_DIR the console window's main
# menu and table are kept there as PNG screenshots (for the README).
# Exit 77 (skipped) when tmux, Xvfb or wineconsole is missing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
native=$(cd "${1:?usage: console_test.sh NATIVE_BUILD WINDOWS_BUILD [PICTURES_DIR]}" && pwd)
windows=$(cd "${2:?usage: console_test.sh NATIVE_BUILD WINDOWS_BUILD [PICTURES_DIR]}" && pwd)
pictures=${3:-}
for tool in tmux Xvfb wineconsole python3; do
  command -v "$tool" > /dev/null || { echo "SKIPPED: $tool is not installed; the console screens were not compared"; exit 77; }
done
[ -z "$pictures" ] || { command -v import && command -v xwininfo; } > /dev/null ||
  { echo "console_test.sh: pictures need ImageMagick's import and xwininfo" >&2; exit 1; }
for f in "$native/statwrd" "$native/ward-cfg" "$native/wardgen" "$windows/statwrd.exe" \
         "$windows/ward-cfg.exe" "$windows/console-snap.exe"; do
  [ -x "$f" ] || { echo "console_test.sh: no $f; build it first" >&2; exit 1; }
done
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset STATWARDEN_DIR NO_COLOR TMUX TMUX_PANE

# A short scratch path: it is typed nowhere, but the tmux socket must fit.
scratch=$(mktemp -d /tmp/statwarden-console.XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$windows/wine-prefix}
xvfb_pid=""
printf 'set -g status off\n' > "$scratch/tmux.conf"
T() { tmux -S "$scratch/tmux.socket" -f "$scratch/tmux.conf" "$@"; }
cleanup() {
  T kill-server 2> /dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# The installations: the editor's on settings with fixed paths (it needs
# no game to show them), the same bytes for both programs; the checker's
# on the demo players, one copy for each side (the run lowers them).
players=$(sed -n '/^"\$B\/wardgen" players/,/^PLAYERS$/p' "$ROOT/scripts/demo.sh" | sed '1d;$d')
settings() {  # FILE GAME_DIR LOG_DIR
  "$native/wardgen" settings "$1" --game-dir "$2" --log-path "$3" \
    --checks 1111111 --threshold 0 --exempt 1 "Barak" > /dev/null
}
for side in linux windows; do
  mkdir -p "$scratch/$side/cfg" "$scratch/$side/bbs" "$scratch/$side/lord" "$scratch/$side/logs"
  settings "$scratch/$side/cfg/STATWRD.DAT" /srv/bbs/lord/ /srv/bbs/logs/
  "$native/wardgen" players "$scratch/$side/lord/PLAYER.DAT" <<< "$players"
  cp "$ROOT/share/WARNMSG.DAT" "$scratch/$side/bbs/"
done
cp "$native/ward-cfg" "$scratch/linux/cfg/"
cp "$native/statwrd" "$scratch/linux/bbs/"
settings "$scratch/linux/bbs/STATWRD.DAT" "$scratch/linux/lord/" "$scratch/linux/logs/"
cp "$windows/ward-cfg.exe" "$scratch/windows/cfg/"
cp "$windows/statwrd.exe" "$scratch/windows/bbs/"
settings "$scratch/windows/bbs/STATWRD.DAT" "$(winpath "$scratch/windows/lord/")" "$(winpath "$scratch/windows/logs/")"

# The editor's steps: the screen each waits for, the key that leads to the
# next. Both sides walk them alike.
screens=(main "[1,2,3] Edit" 1 general "LORD Directory" q main2 "[1,2,3] Edit" 2 levels "EDITING LEVEL" q main3 "[1,2,3] Edit" 3 exempt "Barak" q)
checker_rows=30

# --- tmux: a pane of 80 columns; capture once the text is there and the
# screen has stopped changing.
pane_wait() {  # TEXT OUT.cells
  local last="" now
  for _ in $(seq 300); do
    now=$(T capture-pane -e -p -t s 2> /dev/null || true)
    # The text looked for in the very capture kept, its colours taken out.
    if [ "$now" = "$last" ] && sed 's/\x1b\[[0-9;]*m//g' <<< "$now" | grep -qF -- "$1"; then
      python3 "$HERE/cells.py" from-ansi <<< "$now" > "$2"
      return 0
    fi
    last=$now
    sleep 0.1
  done
  echo "console_test.sh: the pane never showed '$1'; it shows:" >&2
  T capture-pane -p -t s >&2 || true
  return 1
}
pane_editor() {  # OUTDIR COMMAND...
  local out=$1; shift
  mkdir -p "$out"
  T new-session -d -s s -x 80 -y 25 "env TERM=xterm-256color $*; sleep 600"
  local i
  for ((i = 0; i < ${#screens[@]}; i += 3)); do
    pane_wait "${screens[i+1]}" "$out/${screens[i]}.cells"
    T send-keys -t s "${screens[i+2]}"
  done
  T send-keys -t s q
  T kill-server
}
pane_checker() {  # OUTDIR COMMAND...
  local out=$1; shift
  mkdir -p "$out"
  T new-session -d -s s -x 80 -y "$checker_rows" "env TERM=xterm-256color $*; sleep 600"
  pane_wait "Total Violations" "$out/table.cells"
  T kill-server
}
wine_cmd() { echo "env WINEPREFIX=$WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' DISPLAY= wine $*"; }

"$ROOT/scripts/wine-run.sh" cmd /c exit 0 < /dev/null > /dev/null 2>&1 || true
(cd "$scratch/linux/cfg" && pane_editor "$scratch/out/linux" ./ward-cfg)
(cd "$scratch/linux/bbs" && pane_checker "$scratch/out/linux" ./statwrd)

# --- Wine's console window, the cells read back by console-snap.exe.
exec 3> "$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "console_test.sh: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
display=:$(head -1 "$scratch/display")
out=$scratch/out/window
mkdir -p "$out"
{
  echo "size 80 25"
  echo "run $(winpath "$scratch/windows/cfg") $(winpath "$scratch/windows/cfg/ward-cfg.exe")"
  for ((i = 0; i < ${#screens[@]}; i += 3)); do
    echo "wait ${screens[i+1]}"
    echo "snap ${screens[i]}"
    [ "${screens[i]}" != main ] || echo "hold ward-cfg"
    echo "keys ${screens[i+2]}"
  done
  echo "keys q"
  echo "end ward-cfg"
  echo "size 80 $checker_rows"
  echo "run $(winpath "$scratch/windows/bbs") $(winpath "$scratch/windows/bbs/statwrd.exe")"
  echo "end statwrd"
  echo "wait Total Violations"
  echo "snap table"
  echo "hold statwrd"
} > "$scratch/steps.txt"
# The pictures are taken while console-snap holds each screen.
(
  for name in ward-cfg statwrd; do
    for _ in $(seq 600); do [ -e "$out/$name.held" ] && break; sleep 0.1; done
    if [ -n "$pictures" ] && [ -e "$out/$name.held" ]; then
      # The console's top-level window, frame and title bar included.
      window=$(DISPLAY=$display xwininfo -root -children | awk '/"[^"]*console-snap[^"]*"/ {print $1; exit}')
      DISPLAY=$display import -window "${window:-root}" "$scratch/$name.png" 2> /dev/null || true
    fi
    touch "$out/$name.go"
  done
) &
shooter=$!
set +e
env DISPLAY="$display" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
  timeout 300 wineconsole "$windows/console-snap.exe" "$(winpath "$scratch/steps.txt")" "$(winpath "$out")" \
  > "$scratch/wineconsole.log" 2>&1
wait "$shooter"
set -e
grep -q "all steps done" "$out/console-snap.log" 2> /dev/null ||
  { echo "FAIL: console-snap in Wine's console window:"; cat "$out/console-snap.log" "$scratch/wineconsole.log" 2> /dev/null; exit 1; }

# --- Wine in a terminal: the same panes as on Linux.
(cd "$scratch/windows/cfg" && pane_editor "$scratch/out/terminal" "$(wine_cmd ward-cfg.exe)")
# A fresh copy of the players: the window's run lowered them.
"$native/wardgen" players "$scratch/windows/lord/PLAYER.DAT" <<< "$players"
(cd "$scratch/windows/bbs" && pane_checker "$scratch/out/terminal" "$(wine_cmd statwrd.exe)")

failed=0
for where in "window:in Wine's console window" "terminal:under Wine in a terminal"; do
  for name in main general levels exempt table; do
    python3 "$HERE/cells.py" compare "$scratch/out/linux/$name.cells" "$scratch/out/${where%%:*}/$name.cells" \
      "$name ${where#*:}" || failed=1
  done
done
if [ -n "$pictures" ]; then
  mkdir -p "$pictures"
  cp "$scratch/ward-cfg.png" "$pictures/windows-ward-cfg.png"
  cp "$scratch/statwrd.png" "$pictures/windows-statwrd.png"
  ls "$pictures"/windows-*.png
fi
exit $failed
