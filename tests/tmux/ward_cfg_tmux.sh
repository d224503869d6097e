#!/usr/bin/env bash
# ward-cfg on a real terminal: a tmux pane of 80x25 (or 80x24) on a server
# of its own. Keys go in with send-keys, the screen comes back with
# capture-pane (text, and colours with -e); every step waits for the screen
# it expects rather than for a fixed time. Each case checks the exit code,
# STATWRD.DAT and the terminal afterwards: the same stty modes as before,
# the cursor shown, autowrap back on, the colours reset, and the shell's
# screen back as it was (the editor draws on the alternate screen), with
# what the editor said on leaving after it.
#
#   ward_cfg_tmux.sh WARD_CFG LOCALE TERM [STATWRD]
#
# With STATWRD, --help and --version of both programs are run in a pane too.
#
# LOCALE is the locale of everything (tmux and the editor): C and C.UTF-8
# must both show the box characters, since the editor sends UTF-8 whatever
# the locale. TERM is the pane's terminal type: tmux-256color takes SGR
# 90-97 for the bright colours, screen gets bold instead.
set -euo pipefail

ward_cfg=${1:?usage: ward_cfg_tmux.sh WARD_CFG LOCALE TERM [STATWRD]}
locale=${2:-C.UTF-8}
term=${3:-tmux-256color}
statwrd=${4:-}
if ! command -v tmux > /dev/null; then
  echo "SKIPPED: tmux is not installed (apt-get install tmux); ward-cfg was not tested on a real terminal"
  exit 77
fi
export LANG=$locale LC_ALL=$locale

# The game directory typed in the editor lies in the scratch directory and
# must fit its row (80 columns), as the server's socket must fit its 107
# bytes: a long TMPDIR gives way to /tmp.
base=${TMPDIR:-/tmp}
[ ${#base} -le 19 ] || base=/tmp
scratch=$(mktemp -d "$base/ward-cfg-XXXXXX")
# A game directory that is not there.
lord=$scratch/lord
# A tmux server of the test's own, on a socket in its scratch directory:
# never the user's server, nor another run's.
unset TMUX TMUX_PANE
printf 'set -g status off\nset -g default-terminal %s\n' "$term" > "$scratch/tmux.conf"
T() { tmux -S "$scratch/tmux.socket" -f "$scratch/tmux.conf" "$@"; }
cleanup() {
  T kill-server 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Runs the editor in its installation; saves the modes before and after,
# the exit code, and keeps the pane open until told to end, so the
# terminal can be looked at once the editor has gone. The shell writes a
# line before the editor starts, which must be back after it. A file
# "limit" in the installation limits the size of the files the editor may
# write (in blocks), as on a full disk.
cat > "$scratch/run.sh" << 'EOF'
cd "$1" || exit 1
export LANG="$2" LC_ALL="$2" TERM="$3" WARDEN_EMULATOR="$4"
stty -a > stty.before
echo "BEFORE THE EDITOR"
if [ -e limit ]; then
  trap '' XFSZ
  ulimit -f "$(cat limit)"
fi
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
echo "BEFORE THE EDITOR"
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

# Runs a command in a pane: the shell's line before it, its output, and
# its exit code after it.
cat > "$scratch/run_command.sh" << 'EOF'
cd "$1" || exit 1
export LANG="$2" LC_ALL="$2" TERM="$3"
shift 3
echo "BEFORE THE COMMAND"
"$@"
echo "EXIT $?"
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
joined_screen() { T capture-pane -p -J -t "$session"; }
row() { screen | sed -n "$1p"; }
coloured_row() { T capture-pane -p -e -t "$session" | sed -n "$1p"; }
pane() { T display -p -t "$session" "$1"; }
keys() { T send-keys -t "$session" "$@"; }
typed() { T send-keys -t "$session" -l "$1"; }

# Polls until a condition holds (30 seconds at most: a busy machine of two
# cores is slow, never this slow).
until_true() {  # until_true WHAT COMMAND...
  local what=$1
  shift
  local deadline=$((SECONDS + 30))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.02
  done
}
row_is() { [ "$(row "$1")" = "$2" ]; }
wait_row() { until_true "row $1 to read '$2'" row_is "$1" "$2"; }
wait_file() { until_true "$1" test -e "$dir/$1"; }
pty_size_is() { [ "$(stty -F "$(pane '#{pane_tty}')" size 2> /dev/null)" = "$1" ]; }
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

# The shell's screen after the editor: its line from before the editor,
# then exactly the given lines (what the editor said on leaving, then the
# shell's "AFTER EXIT"), then nothing. Long lines are joined as written.
expect_shell_screen() {  # LINE...
  local last=${*: -1}
  until_true "'$last' on the shell's screen" screen_has "$last"
  local want got
  want=$(printf '%s\n' "BEFORE THE EDITOR" "$@")
  got=$(joined_screen | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
  [ "$got" = "$want" ] || fail "the shell's screen is not as it was: $(printf '%q' "$got"), expected $(printf '%q' "$want")"
}

# The same where a program may add lines of its own (a run-time error's
# line on standard error, a signal's note): the shell's line first, the
# given last line, and nothing of the editor's screens in between.
expect_shell_screen_around() {  # LAST_LINE
  until_true "'$1' on the shell's screen" screen_has "$1"
  local got
  got=$(joined_screen | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
  [ "$(head -1 <<< "$got")" = "BEFORE THE EDITOR" ] || fail "the shell's first line is gone: $(printf '%q' "$got")"
  [ "$(tail -1 <<< "$got")" = "$1" ] || fail "'$1' is not the last line: $(printf '%q' "$got")"
  ! grep -F -e "STATWARDEN v1.5" -e "Edit, [" <<< "$got" > /dev/null || fail "the editor's screen is left: $(printf '%q' "$got")"
}

u16() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' \n'; }
bytes() { od -An -t x1 -j "$2" -N "$3" "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

readonly MENU_PROMPT="    [1,2,3] Edit, [Q] to quit:"
# What the editor says on standard error, after a save, of a game
# directory that is not there.
no_game_dir() {
  echo "ward-cfg: the game directory $1 does not exist (saved as typed); statwrd needs the directory that holds the game's PLAYER.DAT"
}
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

  # A text field: arrows type nothing, and box characters typed in UTF-8
  # are stored as their CP437 bytes.
  keys 3
  wait_row 17 "    [0-9] Edit, [Q] to Quit:"
  keys 0
  until_true "the blue bar" coloured_row_has 5 $'\e[44m'
  typed "Bo"
  wait_row 5 "$EXEMPT_1 Bo"
  keys Left Right
  typed "═╬€"  # no euro sign in CP437: ignored
  wait_row 5 "$EXEMPT_1 Bo═╬"
  keys Enter
  wait_row 17 "    [0-9] Edit, [Q] to Quit:"
  wait_row 5 "$EXEMPT_1 Bo═╬"
  keys q
  wait_row 10 "$MENU_PROMPT"
  keys Q

  expect_rc 0
  local file="$dir/STATWRD.DAT"
  [ "$(stat -c %s "$file")" = 4796 ] || fail "STATWRD.DAT is $(stat -c %s "$file") bytes"
  [ "$(u16 "$file" 4636)" = 120 ] || fail "level 2 hit points saved as $(u16 "$file" 4636)"
  [ "$(u16 "$file" 4622)" = 50 ] || fail "level 1 hit points saved as $(u16 "$file" 4622)"
  [ "$(bytes "$file" 2062 5)" = "04 42 6f cd ce" ] ||
    fail "exempt name saved as $(bytes "$file" 2062 5)"
  expect_sane_terminal
  expect_default_colours_after "AFTER EXIT"
  # Nothing of the editor's screens left; what it says on leaving after them:
  # the new file's DOS game directory names nothing here.
  expect_shell_screen "$(no_game_dir 'C:\LORD\')" "AFTER EXIT"
  finish
}

# Ctrl-C in the middle of a number: "^C" after the shell's screen, exit
# 255, nothing saved.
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
  expect_shell_screen "^C" "AFTER EXIT"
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
  if [ "$1" = INT ]; then
    expect_shell_screen "^C" "AFTER EXIT"
  else
    expect_shell_screen_around "AFTER EXIT"
  fi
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
  # The shell's screen while the editor is stopped.
  wait_row 1 "BEFORE THE EDITOR"
  ! screen_has "STATWARDEN v1.5" || fail "the editor's screen is left while it is stopped"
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
  wait_row 1 "BEFORE THE EDITOR"
  ! screen_has "STATWARDEN v1.5" || fail "the editor's screen is left after it"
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
  # tmux may pass a size on to the terminal a little later than it takes it.
  until_true "the terminal at 80x25" pty_size_is "25 80"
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
  expect_shell_screen_around "AFTER EXIT"
  finish
}

# Too small a terminal (less than 80x24): one line, exit 1, no file made.
case_too_small() {
  start small 79 24
  expect_rc 1
  until_true "the message" screen_has "ward-cfg needs a terminal of at least 80x24 characters; this one is 79x24."
  [ ! -e "$dir/STATWRD.DAT" ] || fail "STATWRD.DAT was made on a small terminal"
  expect_sane_terminal
  finish
  start short 80 23
  expect_rc 1
  until_true "the message" screen_has "ward-cfg needs a terminal of at least 80x24 characters; this one is 80x23."
  [ ! -e "$dir/STATWRD.DAT" ] || fail "STATWRD.DAT was made on a short terminal"
  finish
}

# TERM=dumb, empty or unset on a terminal: the screens cannot be drawn
# there. One line naming TERM, exit 1, nothing drawn and no file made.
case_dumb_terminal() {  # NAME ENV_ARGUMENTS MESSAGE
  session="dumb_$1"
  dir="$scratch/$session"
  mkdir -p "$dir"
  cp "$ward_cfg" "$dir/ward-cfg"
  local listing
  listing=$(ls -lA --time-style=full-iso "$dir")
  T new-session -d -s "$session" -x 80 -y 25 \
    "sh $scratch/run_command.sh '$dir' '$locale' '$term' env $2 ${WARDEN_EMULATOR:-} ./ward-cfg"
  until_true "the exit code" screen_has "EXIT "
  screen_has "EXIT 1" || fail "exit: $(screen | grep -F 'EXIT ')"
  local want="ward-cfg: $3; set TERM to the terminal's type (such as xterm-256color), or give the keys on standard input"
  [ "$(joined_screen | sed 's/ *$//' | sed -n 2p)" = "$want" ] ||
    fail "the message: $(joined_screen | sed -n 2p)"
  [ "$(joined_screen | sed 's/ *$//' | sed -n 3p)" = "EXIT 1" ] || fail "more than one line: $(joined_screen)"
  [ "$(ls -lA --time-style=full-iso "$dir")" = "$listing" ] || fail "files touched: $(ls -A "$dir" | tr '\n' ' ')"
  until_true "autowrap on, no alternate screen" pane_is '#{wrap_flag} #{alternate_on}' "1 0"
  touch "$dir/release"
  T kill-session -t "$session" 2> /dev/null || true
  session=""
}

# The same keys as a script (keys from a pipe) in an installation whose
# path is as long: its STATWRD.DAT is what the terminal run must save.
scripted_twin() {  # TWIN_NAME KEYS
  local twin="$scratch/$1"
  mkdir -p "$twin"
  cp "$ward_cfg" "$twin/ward-cfg"
  printf '%s' "$2" | (cd "$twin" && ${WARDEN_EMULATOR:-} ./ward-cfg > out) || true
  echo "$twin/STATWRD.DAT"
}
# Two settings files alike byte for byte, but for the program directory
# (offset 512, 256 bytes), which names each installation.
expect_same_settings() {  # GOT WANT
  cmp -s <(head -c 512 "$1") <(head -c 512 "$2") &&
    cmp -s <(tail -c +769 "$1") <(tail -c +769 "$2") ||
    fail "STATWRD.DAT differs from the scripted run's: $(cmp "$1" "$2" 2>&1 | head -1)"
  local own
  own="$(realpath "$dir")/"  # as the editor finds its directory
  [ "$(bytes "$1" 512 1)" = "$(printf '%02x' ${#own})" ] || fail "program directory length $(bytes "$1" 512 1)"
  [ "$(dd if="$1" bs=1 skip=513 count=${#own} 2> /dev/null)" = "$own" ] || fail "program directory not $own"
}

# 80x24, the terminal most emulators open: every screen fits (row 25 of
# the model is never used), fields are edited on each screen, Q saves.
case_24_rows() {
  start rows24 80 24
  wait_row 10 "$MENU_PROMPT"
  [ "$(screen | wc -l)" = 24 ] || fail "the pane has $(screen | wc -l) rows"
  # Row 25 comes and goes with a resize; the screen stays whole.
  T resize-window -t "$session" -x 80 -y 25
  until_true "the terminal at 80x25" pty_size_is "25 80"
  wait_row 10 "$MENU_PROMPT"
  T resize-window -t "$session" -x 80 -y 24
  until_true "the terminal at 80x24" pty_size_is "24 80"
  wait_row 10 "$MENU_PROMPT"
  wait_row 3 "    STATWARDEN v1.5"
  keys 1
  wait_row 23 "     [1-9,L,A-C] Edit, [Q] to Quit:"
  wait_row 5 "     [1] What is your LORD Directory: C:\\LORD\\"
  keys 1 BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
  typed "$lord/"
  keys Enter
  wait_row 5 "     [1] What is your LORD Directory: $lord/"
  keys 9
  typed '1OO'  # a typo: the threshold keeps its -1
  keys Enter
  wait_row 14 "     [9] Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? -1"
  keys 9
  typed '3'
  keys Enter
  wait_row 14 "     [9] Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT? 3"
  keys c
  typed 'Cheaters beware!'
  keys Enter
  wait_row 20 "     [C] Cheaters beware!"
  keys 4 y
  wait_row 9 "     [4] Do you want STATWARDEN to check   Strength? Yes."
  wait_row 23 "     [1-9,L,A-C] Edit, [Q] to Quit:"
  keys q
  wait_row 10 "$MENU_PROMPT"
  keys 2 F4 F4
  wait_row 5 "              EDITING LEVEL: 3"
  keys 1
  typed '99'
  keys Enter
  wait_row 7 "$HIT_POINTS 99"
  keys 2
  typed 'abc'  # no number: the maximum stays
  keys Enter
  wait_row 8 "    [2]  MAX   Strength: 300"
  keys q 3 9
  typed 'Zed'
  keys Enter
  wait_row 14 "    [9]  Exempt Player #10: Zed"
  keys q
  wait_row 10 "$MENU_PROMPT"
  keys Q
  expect_rc 0
  local want
  want=$(scripted_twin rows2x $'11\b\b\b\b\b\b\b\b'"$lord/"$'\r91OO\r93\rcCheaters beware!\r4yq2\eOS\eOS199\r2abc\rq39Zed\rqQ')
  expect_same_settings "$dir/STATWRD.DAT" "$want"
  [ "$(u16 "$dir/STATWRD.DAT" 776)" = 3 ] || fail "news threshold saved as $(u16 "$dir/STATWRD.DAT" 776)"
  [ "$(u16 "$dir/STATWRD.DAT" 4650)" = 99 ] || fail "level 3 hit points saved as $(u16 "$dir/STATWRD.DAT" 4650)"
  [ "$(u16 "$dir/STATWRD.DAT" 4658)" = 300 ] || fail "level 3 strength saved as $(u16 "$dir/STATWRD.DAT" 4658)"
  expect_sane_terminal
  # The typos are told after the screen, before the directory.
  local typos="ward-cfg: Min. # of Violation's For STATWARDEN To Write LOGNOW.TXT: \"1OO\" typed, not a number from -32768 to 32767: kept -1
ward-cfg: level 3, MAX Strength: \"abc\" typed, not a number from -32768 to 32767: kept 300"
  expect_shell_screen "$typos
$(no_game_dir "$lord/")" "AFTER EXIT"
  finish
}

# The text field on a real terminal, where Esc alone is told from an Alt
# key by its pause (a pipe cannot): Esc leaves the field as it was, Ctrl-U
# clears it, cursor keys type nothing.
case_text_field_keys() {
  start text_keys
  wait_row 10 "$MENU_PROMPT"
  keys 1
  wait_row 23 "     [1-9,L,A-C] Edit, [Q] to Quit:"
  local game_dir="     [1] What is your LORD Directory:"
  keys 1
  until_true "the blue bar" coloured_row_has 5 $'\e[44m'
  typed '/tmp/elsewhere'
  wait_row 5 "$game_dir C:\\LORD\\/tmp/elsewhere"
  keys Escape
  wait_row 5 "$game_dir C:\\LORD\\"
  until_true "the cursor after the prompt" pane_is '#{cursor_x},#{cursor_y}' "36,22"
  keys 1
  until_true "the blue bar" coloured_row_has 5 $'\e[44m'
  keys C-u
  wait_row 5 "$game_dir"
  typed "$lord"
  keys Home End Left F1
  wait_row 5 "$game_dir $lord"
  keys Enter
  wait_row 23 "     [1-9,L,A-C] Edit, [Q] to Quit:"
  wait_row 5 "$game_dir $lord"
  keys l
  until_true "the blue bar" coloured_row_has 6 $'\e[44m'
  typed '/var/log'
  wait_row 6 "     [L] Path to LOG file (Blank for None): /var/log"
  keys Escape
  wait_row 6 "     [L] Path to LOG file (Blank for None):"
  keys q
  wait_row 10 "$MENU_PROMPT"
  keys Q
  expect_rc 0
  local file="$dir/STATWRD.DAT"
  # Its length, then the path: a Linux path gets "/".
  local saved="$lord/"
  [ "$(bytes "$file" 0 $((${#saved} + 1)))" = "$(printf '%s' "$saved" | od -An -t x1 | tr -s ' \n' ' ' | sed "s/^/$(printf '%02x' ${#saved})/; s/ $//")" ] ||
    fail "game directory saved as $(bytes "$file" 0 $((${#saved} + 1)))"
  [ "$(bytes "$file" 256 1)" = "00" ] || fail "log path saved with length $(bytes "$file" 256 1)"
  expect_sane_terminal
  expect_shell_screen "$(no_game_dir "$lord/")" "AFTER EXIT"
  finish
}

# A save that fails (the disk is full): the editor's screen goes, the
# shell's comes back, and the failure message follows on it; exit 1, the
# old file whole.
case_failed_save() {
  mkdir -p "$scratch/failed_save"
  cp "$ward_cfg" "$scratch/failed_save/ward-cfg"
  (cd "$scratch/failed_save" && printf '2>1123\rqq' | ${WARDEN_EMULATOR:-} ./ward-cfg > /dev/null)
  cp "$scratch/failed_save/STATWRD.DAT" "$scratch/failed_save/before.dat"
  echo 4 > "$scratch/failed_save/limit"  # 2 KiB at least, less than the file
  start failed_save
  wait_row 10 "$MENU_PROMPT"
  keys 3 q Q
  expect_rc 1
  # The message, then the line on standard error (its temporary file's
  # name is made up for each save), after the shell's screen is back.
  expect_shell_screen_around "AFTER EXIT"
  local got
  got=$(joined_screen | sed 's/ *$//' | grep -v '^$')
  [ "$(sed -n 2p <<< "$got")" = "  Error Writing to file: $(realpath "$dir")/STATWRD.DAT." ] &&
    [ "$(sed -n 3p <<< "$got")" = "  Please Correct and try again." ] &&
    [[ "$(sed -n 4p <<< "$got")" =~ ^"ward-cfg: cannot write $(realpath "$dir")/".*STATWRD\.DAT.*": File too large (error 101); the settings file is left as it was"$ ]] &&
    [ "$(sed -n 5p <<< "$got")" = "AFTER EXIT" ] || fail "the shell's screen after a failed save: $(printf '%q' "$got")"
  cmp -s "$dir/STATWRD.DAT" "$dir/before.dat" || fail "STATWRD.DAT changed by a failed save"
  expect_sane_terminal
  expect_default_colours_after "Please Correct"
  finish
}

# --help and --version in a pane: the answer, exit 0, the terminal left as
# it was (the editor does not go full-screen), the installation untouched.
case_option() {  # PROGRAM OPTION
  session="${1}_${2#--}"
  dir="$scratch/$session"
  mkdir -p "$dir"
  local program=$ward_cfg
  [ "$1" = statwrd ] && program=$statwrd
  cp "$program" "$dir/$1"
  local listing
  listing=$(ls -lA --time-style=full-iso "$dir")
  # Room for the whole usage text.
  T new-session -d -s "$session" -x 80 -y "$([ "$2" = --help ] && echo 72 || echo 24)" \
    "sh $scratch/run_command.sh '$dir' '$locale' '$term' ${WARDEN_EMULATOR:-} ./$1 $2"
  until_true "the exit code" screen_has "EXIT "
  wait_row 1 "BEFORE THE COMMAND"
  screen_has "EXIT 0" || fail "$1 $2: $(screen | grep -F 'EXIT ')"
  if [ "$2" = --version ]; then
    wait_row 2 "$1 1.5"
    wait_row 3 "EXIT 0"
  else
    local option
    for option in --help --version $([ "$1" = statwrd ] && echo --dry-run); do
      joined_screen | grep -F -- "$option" > /dev/null || fail "$1 --help does not tell of $option"
    done
  fi
  [ "$(ls -lA --time-style=full-iso "$dir")" = "$listing" ] || fail "$1 $2 changed the installation: $(ls -A "$dir" | tr '\n' ' ')"
  until_true "autowrap on" pane_is '#{wrap_flag} #{alternate_on}' "1 0"
  touch "$dir/release"
  T kill-session -t "$session" 2> /dev/null || true
  session=""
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
case_dumb_terminal dumb TERM=dumb "TERM=dumb cannot show the screens"
case_dumb_terminal empty TERM= "TERM= cannot show the screens"
case_dumb_terminal unset "-u TERM" "TERM is not set"
case_24_rows
case_text_field_keys
case_failed_save
case_option ward-cfg --version
case_option ward-cfg --help
if [ -n "$statwrd" ]; then
  case_option statwrd --version
  case_option statwrd --help
else
  echo "SKIPPED: statwrd --help and --version in tmux: no statwrd given"
fi
echo "ward-cfg on tmux ($locale, TERM=$term): all cases passed"
