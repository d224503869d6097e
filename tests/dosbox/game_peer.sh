#!/usr/bin/env bash
# The game's side played by a compiled DOS program: PEER.COM (peer/) runs in
# DOSBox on a scratch game directory while statwrd runs natively on it. The
# DOS program opens PLAYER.DAT as records, takes the game's locks with DOS's
# create-new call and the DOS clock, reads mail and news with DOS text
# reading and appends mail as the game does. This script writes its steps
# (D:\STEPS.TXT) and the report it must write (D:\REPORT.TXT), then plays
# the Linux side in step with it.
#
# Drives: C: the game directory, D: PEER.COM, its steps, its report and the
# signal files of both sides, E: the installation (STATWRD.DAT,
# WARNMSG.DAT). Both sides keep step by signal files on D:, never by
# sleeping: DOS sees Linux's after a rescan, Linux sees DOS's at once.
#
# Holding the checker mid-walk (as dosbox_peer.sh does): a lock file it
# will take next is planted twice, upper case and lower case. It waits its
# nine polls, deletes the upper-case one as stale, then finds the lower-case
# one and waits on, holding every lock it took before, until the test
# deletes it.
#
# usage: game_peer.sh SCENARIO STATWRD WARDGEN WARD_CFG PEER.COM
#   SCENARIO: player-lock | game-write | checker-lock | text | settings
# Exit 77 (skipped) when dosbox is not installed or PEER.COM was not built.
set -uo pipefail
export LC_ALL=C

if [ $# -ne 5 ]; then
  echo "usage: $0 player-lock|game-write|checker-lock|text|settings STATWRD WARDGEN WARD_CFG PEER.COM" >&2
  exit 2
fi
scenario=$1 STATWRD=$2 WARDGEN=$3 WARD_CFG=$4 PEER=$5
if [ -z "$PEER" ] || [ ! -f "$PEER" ]; then
  echo "SKIPPED: the DOS peer program was not built (the build's message says why: no C compiler that takes -m16, or no GNU ld for i386)"
  exit 77
fi
if ! command -v dosbox >/dev/null 2>&1; then
  echo "SKIPPED: dosbox is not installed"
  exit 77
fi
for bin in "$STATWRD" "$WARDGEN" "$WARD_CFG"; do
  [ -x "$bin" ] || { echo "FAIL: $bin is not an executable" >&2; exit 1; }
done

WAIT_S=30  # any single wait (DOSBox on a busy machine of two cores is slow)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-dosgame.XXXXXX") || exit 1
. "$(dirname "$0")/dosbox_lib.sh"
prog=$scratch/prog    # E:
game=$scratch/game    # C:
dos=$scratch/dos      # D:
run=$scratch/run      # the checker's current directory
expect=$scratch/expect
mkdir -p "$prog" "$game" "$dos" "$run" "$expect" "$scratch/home"
open_tick
trap cleanup EXIT
trap 'fail "interrupted"' INT TERM

report() {
  echo "---- Linux side ----"
  cat "$scratch/linux.trace" 2>/dev/null
  echo "---- D:\\STEPS.TXT ----"
  show "$dos/STEPS.TXT"
  echo "---- D:\\REPORT.TXT, what DOS saw so far ----"
  show "$dos/REPORT.TXT"
  for out in "$scratch"/checker*.out; do
    [ -e "$out" ] || continue
    echo "---- statwrd output: ${out##*/} ----"
    show "$out"
  done
  echo "---- game directory (C:) ----"
  ls -la "$game" | sed 's/^/    /'
  echo "---- program directory (E:) ----"
  ls -la "$prog" | sed 's/^/    /'
  echo "---- DOSBox's own output (last lines) ----"
  tail -n 15 "$scratch/dosbox.log" 2>/dev/null | sed 's/^/    /'
}

# --------------------------------------------------------- the two scripts
step() { printf '%s\r\n' "$*" >> "$dos/STEPS.TXT"; }       # what DOS does
saw() { printf '%s\r\n' "$*" >> "$expect/REPORT.TXT"; }    # what it reports
say() { step "say $*"; saw "== $*"; }
# DOS's text reading of lines that end with CR LF and a file with no Ctrl-Z.
saw_text() {  # saw_text FILE LINE...
  local file=$1 n=0 size=0 line
  shift
  saw "read-text $file:"
  for line; do
    n=$((n + 1))
    saw "  $n (${#line}) ${line//\\/\\\\}"
    size=$((size + ${#line} + 2))
  done
  saw "  end of file, $size bytes"
}

# ------------------------------------------------------------ Linux's side
cp -- "$STATWRD" "$prog/statwrd" || fail "cannot copy $STATWRD"
settings() {
  ${WARDEN_EMULATOR:-} "$WARDGEN" settings "$prog/STATWRD.DAT" --game-dir "$game/" --program-dir "$prog/" \
    --checks 1000000 "$@" || fail "wardgen settings failed"
}
# players FILE LINE...: name|second|level|hpmax|hp per line.
players() {
  local file=$1
  shift
  printf '%s\n' "$@" | ${WARDEN_EMULATOR:-} "$WARDGEN" players "$file" || fail "wardgen players failed"
}
poke() {  # poke FILE OFFSET BYTE: one byte changed in place
  printf "\\$(printf %o "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
template() {
  crlf '; STATWARDEN warning template: hit points only' \
       '1`4STATWARDEN`2: your maximum hit points were `0|OH`2, the limit at level |L is `0|CH`2.' \
       '1`2Play fair and you keep what you earn.' > "$prog/WARNMSG.DAT"
}
warning() {  # the mail lines of one hit points warning: LEVEL OLD NEW
  WARNING=("\`4STATWARDEN\`2: your maximum hit points were \`0$2\`2, the limit at level $1 is \`0$3\`2."
           '`2Play fair and you keep what you earn.')
}

start_checker() {
  t_checker=${EPOCHREALTIME/./}
  ( cd "$run" && exec ${WARDEN_EMULATOR:-} "$prog/statwrd" ) > "$scratch/$1.out" 2>&1 < /dev/null &
  ckpid=$! ckname=$1
  note "starts statwrd ($1), pid $ckpid"
}
checker_ends() {  # checker_ends NAME: waits for it; it must exit 0
  wait_until "statwrd ($1) to end" '! running "$ckpid"'
  wait "$ckpid"
  local rc=$?
  note "statwrd ($1) ended after $(ms_since "$t_checker") ms with exit code $rc"
  [ "$rc" = 0 ] || fail "statwrd ($1) ended with exit code $rc"
}
# park DIR NAME: plants the lock file NAME in two spellings; parked waits
# until the checker deleted the upper-case one and waits on the other.
park() { : > "$1/${2^^}"; : > "$1/${2,,}"; }
parked() {
  GUARD_MESSAGE="statwrd ended before it waited on ${2,,}"
  local upper=$1/${2^^}
  wait_until "statwrd to wait on ${2,,}" "! [ -e '$upper' ]" 'running "$ckpid"'
  GUARD_MESSAGE=
  [ -e "$1/${2,,}" ] || fail "statwrd deleted both spellings of $2"
  note "statwrd is parked on ${2,,}"
}
unpark() { rm -f -- "$1/${2,,}"; note "lets statwrd go on (deleted ${2,,})"; }
dos_says() {  # waits for DOS's signal file D:\NAME
  wait_until "DOS to make D:\\$1" "[ -e '$dos/$1' ]"
  note "DOS made $1"
}
tell_dos() { : > "$dos/$1"; note "tells DOS $1"; }

# ------------------------------------------------------------ the scenarios
# DOS holds the player lock: the checker waits its nine polls and takes the
# lock over, and DOS finds the checker's lock in its place. Then DOS holds
# the lock again, changes a record and adds one, and lets go while the
# checker waits: the checker gets the lock only then and corrects what DOS
# wrote (its warnings give DOS's values).
scenario_player_lock() {
  settings --threshold -1
  template
  players "$game/PLAYER.DAT" 'Alice||1|80|80' 'Bob||2|100|100'
  cp -- "$game/PLAYER.DAT" "$expect/player.0"

  say DOS holds the player lock, statwrd takes it over after its wait
  step 'lock C:\PLAYER.DAT';                saw 'lock C:\PLAYER.DAT: free'
  step 'signal D:\HELD1.SIG'
  step 'wait D:\LOOK1.SIG'
  step 'exists C:\PLAYER.DAX';              saw 'C:\PLAYER.DAX: there, attributes 32'
  step 'signal D:\LOOKED1.SIG'
  step 'wait D:\RUN1.SIG'
  step 'unlock C:\PLAYER.DAT';              saw 'unlock: no lock file for C:\PLAYER.DAT'
  step 'show-record C:\PLAYER.DAT 0'
  saw 'record 0: name "Alice" second "" level 1 hpmax 50 hp 50 str 10 def 10 charm 1 kids 0 ff 15 uf 3 onnow 0'
  step 'show-record C:\PLAYER.DAT 1'
  saw 'record 1: name "Bob" second "" level 2 hpmax 75 hp 75 str 10 def 10 charm 1 kids 0 ff 15 uf 3 onnow 0'
  step 'read-text C:\MAIL1.DAT'
  warning 2 100 75; saw_text 'C:\MAIL1.DAT' "${WARNING[@]}"

  say DOS holds the player lock and lets go while statwrd waits
  step 'lock C:\PLAYER.DAT';                saw 'lock C:\PLAYER.DAT: free'
  step 'set-field C:\PLAYER.DAT 0 hpmax 90'; saw 'set C:\PLAYER.DAT record 0 hpmax 90'
  step 'append-record C:\PLAYER.DAT Carol 1 70'; saw 'appended C:\PLAYER.DAT record 2'
  step 'signal D:\HELD2.SIG'
  step 'wait D:\GO2.SIG'
  step 'ticks 4'
  step 'signal D:\FREEING2.SIG'
  step 'unlock C:\PLAYER.DAT';              saw 'unlock: deleted the lock of C:\PLAYER.DAT'
  step 'wait D:\RUN2.SIG'
  step 'records C:\PLAYER.DAT';             saw 'C:\PLAYER.DAT: 708 bytes, 3 records'
  step 'show-record C:\PLAYER.DAT 0'
  saw 'record 0: name "Alice" second "" level 1 hpmax 50 hp 50 str 10 def 10 charm 1 kids 0 ff 15 uf 3 onnow 0'
  step 'show-record C:\PLAYER.DAT 2'
  saw 'record 2: name "Carol" second "" level 1 hpmax 50 hp 50 str 0 def 0 charm 0 kids 0 ff 0 uf 0 onnow 0'
  step 'read-text C:\MAIL0.DAT'
  local first second
  warning 1 80 50; first=("${WARNING[@]}")
  warning 1 90 50; second=("${WARNING[@]}")
  saw_text 'C:\MAIL0.DAT' "${first[@]}" "${second[@]}"
  step 'read-text C:\MAIL2.DAT'
  warning 1 70 50; saw_text 'C:\MAIL2.DAT' "${WARNING[@]}"
  step 'list C:\*.*'
  saw 'list C:\*.*:'
  saw "  MAIL0.DAT $(( (${#first[0]} + ${#first[1]} + 4) * 2 ))"
  saw "  MAIL1.DAT $(( ${#first[0]} + 1 + ${#first[1]} + 4 ))"
  saw "  MAIL2.DAT $(( ${#first[0]} + ${#first[1]} + 4 ))"
  saw '  PLAYER.DAT 708'

  start_dos
  takes_over_parked checker1
  tell_dos LOOK1.SIG
  dos_says LOOKED1.SIG
  unpark "$prog" WARNMSG.DAX
  checker_ends checker1
  players "$expect/player.1" 'Alice||1|50|50' 'Bob||2|75|75'
  same_file "PLAYER.DAT after run 1" "$game/PLAYER.DAT" "$expect/player.1"
  tell_dos RUN1.SIG

  dos_says HELD2.SIG
  rm -f -- "$scratch/dos-lock"
  ln -- "$game/PLAYER.DAX" "$scratch/dos-lock" || fail "cannot link DOS's PLAYER.DAX"
  cp -- "$game/PLAYER.DAT" "$expect/player.2"
  start_checker checker2
  tell_dos GO2.SIG
  # Until DOS says it lets go, the lock stays DOS's and the file as DOS left it.
  untouched() {
    [ -e "$dos/FREEING2.SIG" ] && return 0
    if [ -e "$game/PLAYER.DAX" ] && ! [ "$game/PLAYER.DAX" -ef "$scratch/dos-lock" ]; then
      GUARD_MESSAGE="statwrd made its own PLAYER.DAX while DOS still held the lock"; return 1
    fi
    cmp -s "$game/PLAYER.DAT" "$expect/player.2" ||
      { GUARD_MESSAGE="PLAYER.DAT changed while DOS still held the lock"; return 1; }
  }
  wait_until "DOS to let the lock go (D:\\FREEING2.SIG)" '[ -e "$dos/FREEING2.SIG" ]' untouched
  note "DOS lets go after $(ms_since "$t_checker") ms of statwrd's wait"
  GUARD_MESSAGE=
  checker_ends checker2
  players "$expect/player.3" 'Alice||1|50|50' 'Bob||2|75|75'
  # DOS's new record: zero but for the name and the fields it set.
  head -c 236 /dev/zero > "$scratch/carol"
  printf '\005Carol' | dd of="$scratch/carol" conv=notrunc status=none
  poke "$scratch/carol" 72 50; poke "$scratch/carol" 78 50; poke "$scratch/carol" 127 1
  cat "$scratch/carol" >> "$expect/player.3"
  same_file "PLAYER.DAT after run 2 (DOS's changes and new record, corrected)" "$game/PLAYER.DAT" "$expect/player.3"
  tell_dos RUN2.SIG
}

# takes_over_parked NAME: once DOS holds the player lock (D:\HELD1.SIG),
# the checker is started, takes the lock over after its nine polls and is
# parked in its walk on the template lock, before its first warning.
takes_over_parked() {
  dos_says HELD1.SIG
  ln -- "$game/PLAYER.DAX" "$scratch/dos-lock" || fail "cannot link DOS's PLAYER.DAX"
  park "$prog" WARNMSG.DAX
  start_checker "$1"
  replaced() { [ -e "$game/PLAYER.DAX" ] && ! [ "$game/PLAYER.DAX" -ef "$scratch/dos-lock" ]; }
  GUARD_MESSAGE="statwrd ended while DOS held PLAYER.DAX"
  wait_until "statwrd to take PLAYER.DAX over from DOS" replaced 'running "$ckpid"'
  local waited
  waited=$(ms_since "$t_checker")
  note "statwrd replaced DOS's PLAYER.DAX after $waited ms"
  [ "$waited" -ge 450 ] || fail "statwrd took DOS's lock over after $waited ms, before its nine polls of 50 ms"
  same_file "PLAYER.DAT while DOS held the lock" "$game/PLAYER.DAT" "$expect/player.0"
  parked "$prog" WARNMSG.DAX
}

# After the takeover the game writes a record that the checker has read
# ahead but not reached: the checker corrects the game's version of it
# (read afresh), and keeps the game's other changes.
scenario_game_write() {
  settings --threshold -1
  template
  players "$game/PLAYER.DAT" 'Alice||1|80|80' 'Bob||2|100|100'
  cp -- "$game/PLAYER.DAT" "$expect/player.0"
  say the game writes a record while statwrd is in its walk
  step 'lock C:\PLAYER.DAT';                saw 'lock C:\PLAYER.DAT: free'
  step 'signal D:\HELD1.SIG'
  step 'wait D:\LOOK1.SIG'
  step 'set-field C:\PLAYER.DAT 1 hpmax 120'; saw 'set C:\PLAYER.DAT record 1 hpmax 120'
  step 'set-field C:\PLAYER.DAT 1 charm 7';   saw 'set C:\PLAYER.DAT record 1 charm 7'
  step 'set-field C:\PLAYER.DAT 1 byte150 9'; saw 'set C:\PLAYER.DAT record 1 byte150 9'
  step 'signal D:\WROTE1.SIG'
  step 'wait D:\RUN1.SIG'
  step 'show-record C:\PLAYER.DAT 1'
  saw 'record 1: name "Bob" second "" level 2 hpmax 75 hp 75 str 10 def 10 charm 7 kids 0 ff 15 uf 3 onnow 0'
  step 'read-text C:\MAIL1.DAT'
  warning 2 120 75; saw_text 'C:\MAIL1.DAT' "${WARNING[@]}"

  start_dos
  takes_over_parked checker1
  tell_dos LOOK1.SIG
  dos_says WROTE1.SIG
  unpark "$prog" WARNMSG.DAX
  checker_ends checker1
  players "$expect/player.1" 'Alice||1|50|50' 'Bob||2|75|75|10|10|7'
  poke "$expect/player.1" $((236 + 150)) 9
  same_file "PLAYER.DAT after the run (Bob as the game left him, corrected)" "$game/PLAYER.DAT" "$expect/player.1"
  tell_dos RUN1.SIG
}

# The checker holds its locks, parked on the mail lock of its second
# player: DOS lists them, then waits for the player lock, which it gets
# when the run is over.
scenario_checker_lock() {
  local police='`2Police were seen in town.'
  settings --threshold 0 --log-path "$prog/" --news 1 "$police" --news 2 '' --news 3 ''
  template
  players "$game/PLAYER.DAT" 'Alice||1|80|80' 'Bob||2|100|100'
  park "$game" MAIL1.DAX

  say statwrd holds its locks in the middle of its walk
  step 'wait D:\LOOK.SIG'
  local first
  warning 1 80 50; first=("${WARNING[@]}")
  step 'list C:\*.*'
  saw 'list C:\*.*:'
  saw "  MAIL0.DAT $(( ${#first[0]} + ${#first[1]} + 4 ))"
  saw '  MAIL1.DAX 0'
  saw '  PLAYER.DAT 472'
  saw '  PLAYER.DAX 0'
  step 'list E:\*.??X'
  saw 'list E:\*.??X:'
  saw '  STATWRD.LOX 0'
  saw '  WARNMSG.DAX 0'
  step 'exists C:\player.dax';               saw 'C:\player.dax: there, attributes 32'
  step 'exists E:\WARNMSG.DAX';              saw 'E:\WARNMSG.DAX: there, attributes 32'
  step 'exists C:\LOGNOW.TXX';               saw 'C:\LOGNOW.TXX: not found, DOS error 2'
  say DOS waits for the player lock
  step 'lock C:\PLAYER.DAT D:\BUSY.SIG';     saw 'lock C:\PLAYER.DAT: taken, free again before the ninth wait'
  step 'show-record C:\PLAYER.DAT 0'
  saw 'record 0: name "Alice" second "" level 1 hpmax 50 hp 50 str 10 def 10 charm 1 kids 0 ff 15 uf 3 onnow 0'
  step 'show-record C:\PLAYER.DAT 1'
  saw 'record 1: name "Bob" second "" level 2 hpmax 75 hp 75 str 10 def 10 charm 1 kids 0 ff 15 uf 3 onnow 0'
  step 'read-text C:\LOGNOW.TXT'
  saw_text 'C:\LOGNOW.TXT' "$police"
  step 'list C:\*.?X?'
  saw 'list C:\*.?X?:'
  saw "  LOGNOW.TXT $(( ${#police} + 2 ))"
  step 'list C:\*.??X'
  saw 'list C:\*.??X:'
  saw '  PLAYER.DAX 0'
  step 'unlock C:\PLAYER.DAT';               saw 'unlock: deleted the lock of C:\PLAYER.DAT'
  step 'wait D:\ENDED.SIG'
  step 'list E:\*.??X'
  saw 'list E:\*.??X: nothing'

  start_dos
  start_checker checker
  parked "$game" MAIL1.DAX
  [ -e "$game/PLAYER.DAX" ] || fail "statwrd does not hold PLAYER.DAX in its walk"
  tell_dos LOOK.SIG
  GUARD_MESSAGE="statwrd ended while it should wait on mail1.dax"
  wait_until "DOS to find the player lock taken (D:\\BUSY.SIG)" '[ -e "$dos/BUSY.SIG" ]' 'running "$ckpid"'
  GUARD_MESSAGE=
  note "DOS waits for PLAYER.DAX"
  players "$expect/player.half" 'Alice||1|50|50' 'Bob||2|100|100'
  same_file "PLAYER.DAT before the checker's second correction" "$game/PLAYER.DAT" "$expect/player.half"
  unpark "$game" MAIL1.DAX
  checker_ends checker
  tell_dos ENDED.SIG
}

# The warnings and the news as DOS reads them, every line and byte; the
# game's appends between two runs, with the Ctrl-Z that some DOS programs
# leave at the end; the checker's next lines follow the game's text.
scenario_text() {
  local long caught='`%Cheaters were caught in town!'
  long='`2'$(printf 'N%.0s' $(seq 1 250))'END'
  settings --threshold 1 --news 1 "$long" --news 2 "$caught" --news 3 ''
  crlf '; the warning of the hit points' \
       '1`4STATWARDEN`2: your maximum hit points were `0|OH`2, the limit at level |L is `0|CH`2.' \
       '' \
       '1`2STATWARDEN |v: pipes ||, |Q, |OZ and a last |' \
       '3`2strength is not sent' > "$prog/WARNMSG.DAT"
  players "$game/PLAYER.DAT" 'Alice||1|80|80'
  local w1 w2 w3 w4 bard1 bard2 dragon night
  w1='`4STATWARDEN`2: your maximum hit points were `080`2, the limit at level 1 is `050`2.'
  w2=''
  w3='`2STATWARDEN v1.5: pipes ||, |Q, |OZ and a last |'
  w4='`4STATWARDEN`2: your maximum hit points were `090`2, the limit at level 1 is `050`2.'
  bard1='`2A letter from the bard.' bard2='`2The bard writes again.'
  dragon='`2The red dragon was seen near the inn.' night='`2Night falls on the town.'

  say the game writes mail and news before any run
  step 'append-text C:\MAIL0.DAT line '"$bard1"; saw 'append-text C:\MAIL0.DAT at byte 0: '"$bard1"
  step 'append-text C:\LOGNOW.TXT ctrlz '"$dragon"; saw 'append-text C:\LOGNOW.TXT at byte 0, then a Ctrl-Z: '"$dragon"
  step 'signal D:\READY1.SIG'
  step 'wait D:\RUN1.SIG'
  say the first run as DOS reads it
  step 'read-text C:\MAIL0.DAT'
  saw_text 'C:\MAIL0.DAT' "$bard1" "$w1" "$w2" "$w3"
  step 'read-text C:\LOGNOW.TXT'
  saw_text 'C:\LOGNOW.TXT' "$dragon" "$long" "$caught"
  say the game appends between the runs and leaves a Ctrl-Z
  local mail_size=$(( ${#bard1} + ${#w1} + ${#w2} + ${#w3} + 8 ))
  local news_size=$(( ${#dragon} + ${#long} + ${#caught} + 6 ))
  step 'lock C:\MAIL0.DAT';                 saw 'lock C:\MAIL0.DAT: free'
  step 'append-text C:\MAIL0.DAT ctrlz '"$bard2"; saw "append-text C:\\MAIL0.DAT at byte $mail_size, then a Ctrl-Z: $bard2"
  step 'unlock C:\MAIL0.DAT';               saw 'unlock: deleted the lock of C:\MAIL0.DAT'
  step 'lock C:\LOGNOW.TXT';                saw 'lock C:\LOGNOW.TXT: free'
  step 'append-text C:\LOGNOW.TXT ctrlz '"$night"; saw "append-text C:\\LOGNOW.TXT at byte $news_size, then a Ctrl-Z: $night"
  step 'unlock C:\LOGNOW.TXT';              saw 'unlock: deleted the lock of C:\LOGNOW.TXT'
  step 'signal D:\READY2.SIG'
  step 'wait D:\RUN2.SIG'
  say the second run follows the game text
  step 'read-text C:\MAIL0.DAT'
  saw_text 'C:\MAIL0.DAT' "$bard1" "$w1" "$w2" "$w3" "$bard2" "$w4" "$w2" "$w3"
  step 'read-text C:\LOGNOW.TXT'
  saw_text 'C:\LOGNOW.TXT' "$dragon" "$long" "$caught" "$night" "$long" "$caught"

  start_dos
  dos_says READY1.SIG
  start_checker checker1
  checker_ends checker1
  tell_dos RUN1.SIG
  dos_says READY2.SIG
  crlf "$bard1" "$w1" "$w2" "$w3" "$bard2" > "$expect/mail0.between"
  printf '\032' >> "$expect/mail0.between"
  same_file "MAIL0.DAT as the game left it" "$game/MAIL0.DAT" "$expect/mail0.between"
  players "$game/PLAYER.DAT" 'Alice||1|90|90'
  start_checker checker2
  checker_ends checker2
  crlf "$bard1" "$w1" "$w2" "$w3" "$bard2" "$w4" "$w2" "$w3" > "$expect/mail0.end"
  same_file "MAIL0.DAT after run 2" "$game/MAIL0.DAT" "$expect/mail0.end"
  tell_dos RUN2.SIG
}

# The editor's saved settings file, read by DOS as the one 4796-byte record.
scenario_settings() {
  # Game directory, log path, strength checked, threshold 5, third news
  # line; level 2's hit points 99; the first exempt name.
  local keys
  keys=$(printf '11\b\b\b\b\b\b\b\bC:\\GAME\\\rLD:\\LOGS\r4Y95\rC`%%Third line\rQ2>199\rQ31Sir Cheat\rQQ')
  printf '%s' "$keys" | STATWARDEN_DIR=$prog ${WARDEN_EMULATOR:-} "$WARD_CFG" > "$scratch/ward-cfg.out" 2>&1 ||
    { cat "$scratch/ward-cfg.out"; fail "ward-cfg failed"; }
  [ "$(stat -c %s "$prog/STATWRD.DAT")" = 4796 ] || fail "ward-cfg did not save a 4796-byte STATWRD.DAT"

  say the settings file as the editor saved it
  step 'settings E:\STATWRD.DAT'
  saw 'E:\STATWRD.DAT: 4796 bytes, read 4796'
  saw 'game dir "C:\\GAME\\"'
  saw 'log path "D:\\LOGS\\"'
  saw "program dir \"$prog/\""
  saw 'checks 1 1 0 0 0 0 0 log 1 threshold 5'
  saw 'news 1 "                                `2-`0=`2-`0=`2-`0=`2- "'
  saw 'news 2 "`%Police working for `0STATWARDEN `%were seen in town making arrests!"'
  saw 'news 3 "`%Third line"'
  saw 'reserved bytes not 0: 0'
  saw 'exempt 1 ""'
  saw 'exempt 2 "Sir Cheat"'
  local i
  for i in 3 4 5 6 7 8 9 10; do saw "exempt $i \"\""; done
  local hp=(50 75 105 145 205 290 425 620 880 1240 1880 2500) level
  for level in $(seq 1 12); do
    local h=${hp[level - 1]}
    [ "$level" = 2 ] && h=99
    saw "level $level: hp $h kids $((level * 5)) charm $((level * 30)) def $((level * 100)) str $((level * 100)) ff 30 uf 10"
  done
  saw 'last run 0 0 0'
  start_dos
}

start_dos() {
  cp -- "$PEER" "$dos/PEER.COM" || fail "cannot copy $PEER"
  saw '== end of the steps'
  note "starts DOSBox: C: $game, D: $dos, E: $prog"
  start_dosbox "$scratch/dosbox.log" c="$game" d="$dos" e="$prog" -- 'D:\PEER.COM' exit
}

case $scenario in
  player-lock) scenario_player_lock ;;
  game-write) scenario_game_write ;;
  checker-lock) scenario_checker_lock ;;
  text) scenario_text ;;
  settings) scenario_settings ;;
  *) echo "$0: unknown scenario '$scenario'" >&2; exit 2 ;;
esac
wait_until "DOSBox to exit after the last step" '! running "$dospid"'
note "DOSBox exited"
same_file "what DOS saw (D:\\REPORT.TXT)" "$dos/REPORT.TXT" "$expect/REPORT.TXT"
note "all checks passed"
failed=0
echo "PASS: $scenario: PEER.COM in DOSBox and statwrd shared the files ($(ms_since "$t_start") ms)"
cat "$scratch/linux.trace"
