#!/usr/bin/env bash
# ward-cfg on a real terminal: a tmux pane of 80x25 on a server of its own.
# Keys go in with send-keys, the screen comes back with capture-pane (text,
# and colours with -e); every step waits for the screen it expects rather
# than for a fixed time. Each case checks the exit code, STATWRD.DAT and the
# terminal afterwards: the same stty modes as before, the cursor shown,
# autowrap back on, the colours reset.
#
#   ward_cfg_tmux.sh WARD_CFG LOCALE TERM
#
# LOCALE is the locale of everything (tmux and the editor): C and C.UTF-8
# must both show the box characters, since the editor sends UTF-8 whatever
# the locale. TERM is the pane's terminal type: tmux-256color takes SGR
# 90-97 for the bright colours, screen gets bold instead.
set -euo pipefail

ward_cfg=${1:?usage: ward_cfg_tmux.sh WARD_CFG LOCALE TERM}
locale=${2:-C.UTF-8}
term=${3:-tmux-256color}
if ! command -v tmux > /dev/null; then
  echo "SKIPPED: tmux is not installed (apt-get install tmux); ward-cfg was not tested on a real terminal"
  exit 77
fi
export LANG=$locale LC_ALL=$locale

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ward-cfg-tmux-XXXXXX")
server="ward-cfg-test-$$"
printf 'set -g status off\nset -g default-terminal %s\n' "$term" > "$scratch/tmux.conf"
T() { tmux -L "$server" -f "$scratch/tmux.conf" "$@"; }
cleanup() {
  T kill-server 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Runs the editor in its installation; saves the modes before and after,
# the exit code, and keeps the pane open until told to end, so the
# terminal can be looked at once the editor has gone.
cat > "$scratch/run.sh" << 'EOF'
cd "$1" || exit 1
export LANG="$2" LC_ALL="$2" TERM="$3" WARDEN_EMULATOR="$4"
stty -a > stty.before
sh -c 'echo $$ > pid; exec $WARDEN_EMULATOR ./ward-cfg'
echo $? > rc.new && mv rc.new rc
stty -a > stty.after
echo "AFTER EXIT"
while [ ! -e release ]; do sleep 0.05; done
EOF
# The same under job control, for a stop and a continue: the shell takes
# the terminal back while the editor is stopped and gives it back on fg.
cat > "$scratch/run_stop.sh" << 'EOF'
cd "$1" || exit 1
export LANG="$2" LC_ALL="$2" TERM="$3" WARDEN_EMULATOR="$4"
set -m
stty -a > stty.before
sh -c 'echo $$ > pid; exec $WARDEN_EMULATOR ./ward-cfg'
echo $? > stopped.new && mv stopped.new stopped
stty -a > stty.stopped
while [ ! -e go ]; do sleep 0.05; done
fg > /dev/null
echo $? > rc.new && mv rc.new rc
stty -a > stty.after
echo "AFTER EXIT"
while [ ! -e release ]; do sleep 0.05; done
EOF

session=""
dir=""

fail() {
  echo "FAIL [$locale, $term, $session]: $*" >&2
  if [ -n "$session" ]; then
    echo "--- the pane:" >&2
    T capture-pane -p -t "$session" >&2 || true
  fi
  exit 1
}

# A new installation and a pane running the editor in it.
start() {  # start NAME [COLUMNS ROWS [RUNNER]]
  session=$1
  dir="$scratch/$1"
  mkdir -p "$dir"
  cp "$ward_cfg" "$dir/ward-cfg"
  T new-session -d -s "$session" -x "${2:-80}" -y "${3:-25}" \
    "sh $scratch/${4:-run.sh} '$dir' '$locale' '$term' '${WARDEN_EMULATOR:-}'"
}

finish() {
  touch "$dir/release"
  T kill-session -t "$session" 2> /dev/null || true
  session=""
}

screen() { T capture-pane -p -t "$session"; }
row() { screen | sed -n "$1p"; }
coloured_row() { T capture-pane -p -e -t "$session" | sed -n "$1p"; }
pane() { T display -p -t "$session" "$1"; }
keys() { T send-keys -t "$session" "$@"; }
typed() { T send-keys -t "$session" -l "$1"; }

# Polls until a condition holds (ten seconds at most).
until_true() {  # until_true WHAT COMMAND...
  local what=$1
  shift
  local deadline=$((SECONDS + 10))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.02
  done
}
row_is() { [ "$(row "$1")" = "$2" ]; }
wait_row() { until_true "row $1 to read '$2'" row_is "$1" "$2"; }
wait_file() { until_true "$1" test -e "$dir/$1"; }
pane_is() { [ "$(pane "$1")" = "$2" ]; }
screen_has() { screen | grep -F -- "$1" > /dev/null; }
coloured_row_has() { coloured_row "$1" | grep -F -- "$2" > /dev/null; }
coloured_row_matches() { [[ "$(coloured_row "$1")" =~ $2 ]]; }

expect_rc() {
  wait_file rc
  [ "$(cat "$dir/rc")" = "$1" ] || fail "exit code $(cat "$dir/rc"), expected $1"
}

# The terminal as it was found: the same modes, echo, icanon and ixon
# among them; the cursor shown, autowrap on, the colours reset.
expect_sane_terminal() {  # [MODES_FILE]
  local after="$dir/${1:-stty.after}"
  diff "$dir/stty.before" "$after" > /dev/null ||
    fail "stty modes changed: $(diff "$dir/stty.before" "$after" | tr '\n' ' ')"
  for flag in echo icanon ixon isig icrnl; do
    tr ' ;' '\n\n' < "$after" | grep -x "$flag" > /dev/null || fail "stty shows no '$flag' after the editor"
  done
  until_true "the cursor shown and autowrap on" pane_is '#{cursor_flag} #{wrap_flag}' "1 1"
}
expect_default_colours_after() {  # TEXT written by the shell after the editor
  until_true "'$1' on the screen" screen_has "$1"
  local line
  line=$(T capture-pane -p -e -t "$session" | grep -F -- "$1")
  local before=${line%%"$1"*}
  if [[ "$before" =~ $'\e'\[(1|3[0-7]|4[0-7]|9[0-7])m ]]; then
    fail "'$1' was written in the editor's colours: $(printf '%q' "$before")"
  fi
}

u16() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' \n'; }
bytes() { od -An -t x1 -j "$2" -N "$3" "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

readonly MENU_PROMPT="    [1,2,3] Edit, [Q] to quit:"
readonly HIT_POINTS="    [1]  MAX Hit Points:"
readonly EXEMPT_1="    [0]  Exempt Player  #1:"
# White STATWARDEN, dark grey v1.5 (the blank between them may take either).
if [ "$term" = tmux-256color ]; then
  readonly BANNER_COLOURS=$'\e\\[97mSTATWARDEN ?\e\\[90m ?v1\\.5'
else
  readonly BANNER_COLOURS=$'\e\\[1mSTATWARDEN ?\e\\[30m ?v1\\.5'  # bold for the bright colours
fi

# Keys of every kind on the level and exempt screens, then Q: the edits
# are saved.
case_edit_and_quit() {
  start edit
  wait_row 10 "$MENU_PROMPT"
  wait_row 5 "                   [1] General Config"
  wait_row 3 "    STATWARDEN v1.5"
  coloured_row_matches 3 "$BANNER_COLOURS" ||
    fail "banner colours: $(coloured_row 3 | cat -v)"
  coloured_row_matches 5 $'\e\\[32m(\e\\[40m)?\\[' || fail "menu brackets not green: $(coloured_row 5 | cat -v)"
  until_true "autowrap off while the editor runs" pane_is '#{wrap_flag}' 0
  until_true "the cursor after the prompt" pane_is '#{cursor_x},#{cursor_y}' "31,9"

  keys 2
  wait_row 5 "              EDITING LEVEL: 1"
  wait_row 7 "$HIT_POINTS 50"
  keys F4  # two codes, 0 and 62: ">"
  wait_row 5 "              EDITING LEVEL: 2"
  wait_row 7 "$HIT_POINTS 75"
  keys F4 F2  # and back
  wait_row 5 "              EDITING LEVEL: 2"
  keys Up Down Left Right  # no command on this screen
  wait_row 7 "$HIT_POINTS 75"

  # The number field: its blue bar (PC blue is ANSI 4), then digits,
  # Esc, Backspace, a letter and Ctrl-S.
  keys 1
  until_true "the blue bar" coloured_row_has 7 $'\e[44m     '
  wait_row 7 "$HIT_POINTS"
  keys 7 7
  wait_row 7 "$HIT_POINTS 77"
  keys Escape  # erases the whole entry
  wait_row 7 "$HIT_POINTS"
  keys 1 2 3
  wait_row 7 "$HIT_POINTS 123"
  keys BSpace
  wait_row 7 "$HIT_POINTS 12"
  keys x
  wait_row 7 "$HIT_POINTS 12x"
  keys C-s  # erases the last character
  wait_row 7 "$HIT_POINTS 12"
  keys 0 Enter
  wait_row 17 "    [>] = Next Level, [<] = Previous Level,[1-7] Edit, [Q] to Quit:"
  wait_row 7 "$HIT_POINTS 120"
  keys q
  wait_row 10 "$MENU_PROMPT"

  # A text field: arrows type the letters of their scan codes, and box
  # characters typed in UTF-8 are stored as their CP437 bytes.
  keys 3
  wait_row 17 "    [0-9] Edit, [Q] to Quit:"
  keys 0
  until_true "the blue bar" coloured_row_has 5 $'\e[44m'
  typed "Bo"
  wait_row 5 "$EXEMPT_1 Bo"
  keys Left Right
  wait_row 5 "$EXEMPT_1 BoKM"
  typed "═╬€"  # no euro sign in CP437: ignored
  wait_row 5 "$EXEMPT_1 BoKM═╬"
  keys Enter
  wait_row 17 "    [0-9] Edit, [Q] to Quit:"
  wait_row 5 "$EXEMPT_1 BoKM═╬"
  keys q
  wait_row 10 "$MENU_PROMPT"
  keys Q

  expect_rc 0
  local file="$dir/STATWRD.DAT"
  [ "$(stat -c %s "$file")" = 4796 ] || fail "STATWRD.DAT is $(stat -c %s "$file") bytes"
  [ "$(u16 "$file" 4636)" = 120 ] || fail "level 2 hit points saved as $(u16 "$file" 4636)"
  [ "$(u16 "$file" 4622)" = 50 ] || fail "level 1 hit points saved as $(u16 "$file" 4622)"
  [ "$(bytes "$file" 2062 7)" = "06 42 6f 4b 4d cd ce" ] ||
    fail "exempt name saved as $(bytes "$file" 2062 7)"
  expect_sane_terminal
  expect_default_colours_after "AFTER EXIT"
  finish
}

# Ctrl-C in the middle of a number: "^C", exit 255, nothing saved.
case_ctrl_c() {
  start ctrl_c
  wait_row 10 "$MENU_PROMPT"
  cp "$dir/STATWRD.DAT" "$dir/at-start.dat"
  keys 2 F4
  wait_row 5 "              EDITING LEVEL: 2"
  keys 1 5
  wait_row 7 "$HIT_POINTS 5"
  keys C-c
  expect_rc 255
  wait_row 7 "$HIT_POINTS 5^C"
  cmp -s "$dir/STATWRD.DAT" "$dir/at-start.dat" || fail "STATWRD.DAT changed after Ctrl-C"
  expect_sane_terminal
  expect_default_colours_after "AFTER EXIT"
  finish
}

# Signals from outside: the terminal is restored, then the signal ends the
# program as it would have (SIGINT as Ctrl-C).
case_signal() {  # SIGNAL EXIT_CODE
  start "signal_$1"
  wait_row 10 "$MENU_PROMPT"
  kill "-$1" "$(cat "$dir/pid")"
  expect_rc "$2"
  if [ "$1" = INT ]; then wait_row 10 "$MENU_PROMPT ^C"; fi
  expect_sane_terminal
  expect_default_colours_after "AFTER EXIT"
  finish
}

# SIGTSTP: the terminal is the shell's while the editor is stopped; after
# fg the editor has it again and repaints what others wrote over it.
case_stop_and_continue() {
  start stop 80 25 run_stop.sh
  wait_row 10 "$MENU_PROMPT"
  kill -TSTP "$(cat "$dir/pid")"
  wait_file stopped
  [ "$(cat "$dir/stopped")" = 148 ] || fail "the editor did not stop: $(cat "$dir/stopped")"
  expect_sane_terminal stty.stopped
  printf '\033[12;1HWRITTEN WHILE STOPPED' > "$(pane '#{pane_tty}')"
  wait_row 12 "WRITTEN WHILE STOPPED"
  touch "$dir/go"
  wait_row 12 ""
  wait_row 10 "$MENU_PROMPT"
  wait_row 3 "    STATWARDEN v1.5"
  until_true "autowrap off again" pane_is '#{wrap_flag}' 0
  keys 2
  wait_row 5 "              EDITING LEVEL: 1"
  keys q Q
  expect_rc 0
  expect_sane_terminal
  finish
}

# A resize repaints the whole screen, also what someone else wrote on it.
case_resize() {
  start resize
  wait_row 10 "$MENU_PROMPT"
  printf '\033[12;1HNOT THE EDITOR' > "$(pane '#{pane_tty}')"
  wait_row 12 "NOT THE EDITOR"
  T resize-window -t "$session" -x 100 -y 30
  wait_row 12 ""
  wait_row 10 "$MENU_PROMPT"
  T resize-window -t "$session" -x 70 -y 20
  T resize-window -t "$session" -x 80 -y 25
  wait_row 10 "$MENU_PROMPT"
  wait_row 5 "                   [1] General Config"
  keys Q
  expect_rc 0
  expect_sane_terminal
  finish
}

# A run-time error (a settings file cut short): the report comes after the
# terminal is given back, and the exit code is the error number.
case_runtime_error() {
  mkdir -p "$scratch/runtime_error"
  head -c 1000 /dev/zero > "$scratch/runtime_error/STATWRD.DAT"
  start runtime_error
  expect_rc 100
  until_true "the report" screen_has "Runtime error 100 at 0000:0000."
  expect_sane_terminal
  expect_default_colours_after "Runtime error 100"
  finish
}

# Too small a terminal: one line, exit 1, no file made.
case_too_small() {
  start small 79 25
  expect_rc 1
  until_true "the message" screen_has "ward-cfg needs a terminal of at least 80x25 characters; this one is 79x25."
  [ ! -e "$dir/STATWRD.DAT" ] || fail "STATWRD.DAT was made on a small terminal"
  expect_sane_terminal
  finish
  start short 80 24
  expect_rc 1
  [ ! -e "$dir/STATWRD.DAT" ] || fail "STATWRD.DAT was made on a short terminal"
  finish
}

case_edit_and_quit
case_ctrl_c
case_signal TERM 143
case_signal HUP 129
case_signal INT 255
case_stop_and_continue
case_resize
case_runtime_error
case_too_small
echo "ward-cfg on tmux ($locale, TERM=$term): all cases passed"
