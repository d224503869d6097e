#!/usr/bin/env bash
# The game's side played by a real DOS: DOSBox runs a batch file of ours on a
# scratch game directory while statwrd runs natively on the same directory.
# Both sides are driven by signal files and polling, never by sleeping:
#
#   Linux -> DOS  an empty *.SIG file in the game directory (drive C:), which
#                 DOS sees after `rescan` in its polling loop;
#   DOS -> Linux  an empty *.SIG file on drive D: (a directory of the test,
#                 holding the batch file and DOS's trace), which Linux sees
#                 at once.
#
# What is shown:
#   1. DOS holds PLAYER.DAX (`rem >`). statwrd waits its nine polls, takes
#      the lock over as stale, and DOS sees our upper-case PLAYER.DAX while
#      the checker is in the middle of its walk.
#   2. A DOS batch that waits for PLAYER.DAX in an `if exist` loop touches
#      nothing until the checker has released it; its appends come after the
#      checker's in the files.
#   3. DOS appends to LOGNOW.TXT and to mail files between two checker runs
#      and leaves a Ctrl-Z at the end of the news; the checker cuts the
#      Ctrl-Z and appends right after the DOS text; DOS's `type` shows every
#      line.
#   4. Names spelled in upper case by DOS and in mixed case on Linux are one
#      file to both sides.
#
# Holding the checker mid-walk: right after the player lock the walk's first
# warning takes the template's lock, WARNMSG.DAX in the program directory,
# which DOS never sees. The test plants it twice, as "WARNMSG.DAX" and
# "warnmsg.dax". Names are looked up exact spelling first, then ignoring
# case, so the checker waits its nine polls, deletes "WARNMSG.DAX" as stale
# and then still finds "warnmsg.dax": it keeps waiting, holding PLAYER.DAX,
# until the test deletes that second spelling (it would give up after about
# ten seconds). The test knows the checker is parked when "WARNMSG.DAX" is
# gone and "warnmsg.dax" is still there, and lets it go only after DOS has
# reported what it saw. No timing window is involved.
#
# usage: dosbox_peer.sh STATWRD WARDGEN      (exit 77: dosbox not installed)
set -uo pipefail
export LC_ALL=C

if [ $# -ne 2 ]; then
  echo "usage: $0 STATWRD WARDGEN" >&2
  exit 2
fi
STATWRD=$1
WARDGEN=$2
if ! command -v dosbox >/dev/null 2>&1; then
  echo "SKIPPED: dosbox is not installed"
  exit 77
fi
for bin in "$STATWRD" "$WARDGEN"; do
  [ -x "$bin" ] || { echo "FAIL: $bin is not an executable" >&2; exit 1; }
done

WAIT_S=30  # any single wait of the test (DOSBox on a busy machine of two cores is slow)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-dosbox.XXXXXX") || exit 1
prog=$scratch/prog    # the installation: statwrd, STATWRD.DAT, WARNMSG.DAT
game=$scratch/game    # the game directory, DOS drive C:
dos=$scratch/dos      # DOS drive D:: RUN.BAT, CTRLZ.BIN, DOS's trace and signals
run=$scratch/run      # the checker's current directory
expect=$scratch/expect
mkdir -p "$prog" "$game" "$dos" "$run" "$expect" "$scratch/home"

. "$(dirname "$0")/dosbox_lib.sh"
open_tick

report() {
  echo "---- Linux side (test and checker) ----"
  cat "$scratch/linux.trace" 2>/dev/null
  echo "---- DOS side (D:\\TRACE.TXT, in the batch file's order) ----"
  show "$dos/TRACE.TXT"
  for out in "$scratch"/checker*.out; do
    [ -e "$out" ] || continue
    echo "---- statwrd output: ${out##*/} ----"
    [ "${out##*/}" = "$ckname.out" ] && running "$ckpid" && echo "    (still running; what it has not flushed yet is missing)"
    show "$out"
  done
  echo "---- game directory (C:) ----"
  ls -la "$game" | sed 's/^/    /'
  echo "---- program directory ----"
  ls -la "$prog" | sed 's/^/    /'
  echo "---- DOS drive D: ----"
  ls -la "$dos" | sed 's/^/    /'
  echo "---- DOSBox's own output (last lines) ----"
  tail -n 15 "$scratch/dosbox.log" 2>/dev/null | sed 's/^/    /'
}

trap cleanup EXIT
trap 'fail "interrupted"' INT TERM

# The one entry of DIR whose name equals NAME ignoring case; fails when
# there is none or more than one.
only_spelling() {
  local dir=$1 name=$2 f hits=()
  for f in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$f" ] || continue
    f=${f##*/}
    [ "${f,,}" = "${name,,}" ] && hits+=("$f")
  done
  [ ${#hits[@]} -eq 1 ] || fail "expected one file named $name (any case) in ${dir##*/}, found ${#hits[@]}: ${hits[*]:-none}"
  SPELLING=${hits[0]}
}

spelled() {  # spelled DIR NAME EXACT: one file, spelled EXACT on disk
  only_spelling "$1" "$2"
  [ "$SPELLING" = "$3" ] || fail "$2 in ${1##*/} is spelled $SPELLING on disk, expected $3"
}

no_lock_files() {  # no *.??X lock file, any case, in DIR
  local f
  for f in "$1"/*; do
    [ -e "$f" ] || continue
    case ${f##*/} in *.??[xX]) fail "lock file ${f##*/} left in ${1##*/} $2" ;; esac
  done
}

# ---------------------------------------------------------------- fixtures
# The texts each side writes. DOS echoes its lines, so they avoid the
# characters that mean something else on a DOS command line (| < > %).
NEWS1='`2-`0=`2- The sheriff of STATWARDEN rode out -`0=`2-'
NEWS2='`%Cheaters were caught in town!'
OLD_NEWS='`2The red dragon was seen near the inn.'
OLD_MAIL='`2Mail from last week: the bank pays interest.'
DOS_MAIL0_0='`2The innkeeper keeps a room for you, Alice.'
DOS_MAIL1_0='`2Welcome to the realm, Bob.'
DOS_NEWS_1='`2The bard sings of the arrests.'
DOS_MAIL0_1='`2A letter from the bard.'
DOS_NEWS_2='`2Night falls on the town.'
DOS_MAIL0_2='`2The bard writes again.'
DOS_MAIL1_2='`2Bob, the bank is open.'

warning() {  # warning LEVEL OLD NEW: the mail lines of one hit points warning
  crlf "\`4STATWARDEN\`2: your maximum hit points were \`0$2\`2, the limit at level $1 is \`0$3\`2." \
       '`2Play fair and you keep what you earn.'
}

cp -- "$STATWRD" "$prog/statwrd" || fail "cannot copy $STATWRD"
${WARDEN_EMULATOR:-} "$WARDGEN" settings "$prog/STATWRD.DAT" --game-dir "$game/" --program-dir "$prog/" \
  --checks 1000000 --threshold 1 --news 1 "$NEWS1" --news 2 "$NEWS2" --news 3 '' \
  || fail "wardgen settings failed"
crlf '; STATWARDEN warning template: hit points only' \
     '1`4STATWARDEN`2: your maximum hit points were `0|OH`2, the limit at level |L is `0|CH`2.' \
     '1`2Play fair and you keep what you earn.' > "$prog/WARNMSG.DAT"

# Players over the hit points limit (level 1: 50, level 2: 75), mixed case.
players() { printf 'Alice||1|%d|%d\nBob||2|%d|%d\n' "$1" "$1" "$2" "$2" | ${WARDEN_EMULATOR:-} "$WARDGEN" players "$3"; }
players 80 100 "$game/Player.Dat" || fail "wardgen players failed"
cp -- "$game/Player.Dat" "$expect/player1.dat"
players 50 75 "$expect/player1-fixed.dat"
players 90 120 "$expect/player2.dat"
players 50 75 "$expect/player2-fixed.dat"
crlf "$OLD_NEWS" > "$game/LogNow.Txt"
crlf "$OLD_MAIL" > "$game/Mail0.Dat"

# The DOS peer. A DOS program cannot write byte 26 with echo, so its Ctrl-Z
# comes from a one-byte file, appended with copy /b (copy onto the source
# itself empties the file in DOSBox 0.74, hence the detour over D:).
printf '\032' > "$dos/CTRLZ.BIN"
bat() { printf '%s\r\n' "$@" >> "$dos/RUN.BAT"; }
trace() { bat "echo dos: $*>> D:\\TRACE.TXT"; }
bat '@echo off'
trace 'started, C: is the game directory'
bat "echo $DOS_MAIL0_0>> MAIL0.DAT" \
    "echo $DOS_MAIL1_0>> MAIL1.DAT"
trace 'appended to MAIL0.DAT, created MAIL1.DAT'
bat 'rem > PLAYER.DAX'
trace 'holds PLAYER.DAX, tells Linux (HELD.SIG), waits for LOOK.SIG'
bat 'rem > D:\HELD.SIG' \
    ':look' 'rescan > nul' 'if not exist LOOK.SIG goto look'
# The listing is written before the signal, so that Linux never reads it
# half made.
bat 'dir PLAYER.DA? > D:\DIRLOCK.TXT' \
    'if exist PLAYER.DAX echo dos: sees PLAYER.DAX>> D:\TRACE.TXT' \
    'if exist PLAYER.DAX rem > D:\SAW.SIG' \
    'if not exist PLAYER.DAX echo dos: finds no PLAYER.DAX>> D:\TRACE.TXT' \
    'if not exist PLAYER.DAX rem > D:\MISSED.SIG'
trace 'waits while PLAYER.DAX is there, making PING.SIG whenever it is gone'
bat ':held' 'rescan > nul' 'if not exist PLAYER.DAX goto free' \
    'if not exist PING.SIG rem > PING.SIG' 'goto held' ':free'
trace 'PLAYER.DAX is gone, appends to LOGNOW.TXT and MAIL0.DAT'
bat "echo $DOS_NEWS_1>> LOGNOW.TXT" \
    "echo $DOS_MAIL0_1>> MAIL0.DAT" \
    'copy /b LOGNOW.TXT+D:\CTRLZ.BIN D:\LOGNOW.TMP > nul' \
    'copy /b D:\LOGNOW.TMP LOGNOW.TXT > nul' \
    'del D:\LOGNOW.TMP'
trace 'left a Ctrl-Z at the end of LOGNOW.TXT, tells Linux (RUN1.SIG), waits for AFTER2.SIG'
bat 'rem > D:\RUN1.SIG' \
    ':after2' 'rescan > nul' 'if not exist AFTER2.SIG goto after2'
bat "echo $DOS_NEWS_2>> LOGNOW.TXT" \
    "echo $DOS_MAIL0_2>> MAIL0.DAT" \
    "echo $DOS_MAIL1_2>> MAIL1.DAT"
trace 'appended after the second run, types the files'
bat 'type LOGNOW.TXT > D:\TLOGNOW.TXT' \
    'type MAIL0.DAT > D:\TMAIL0.TXT' \
    'type MAIL1.DAT > D:\TMAIL1.TXT' \
    'dir > D:\DIRGAME.TXT'
trace 'done'
bat 'rem > D:\DONE.SIG' 'exit'

# ---------------------------------------------------------------- DOS starts
note "starts DOSBox on $game (C:) and $dos (D:)"
start_dosbox "$scratch/dosbox.log" c="$game" d="$dos" -- 'D:\RUN.BAT'

wait_until "DOS to hold PLAYER.DAX (D:\\HELD.SIG)" '[ -e "$dos/HELD.SIG" ]'
note "DOS holds PLAYER.DAX"
spelled "$game" PLAYER.DAX PLAYER.DAX
[ -s "$game/PLAYER.DAX" ] && fail "DOS's PLAYER.DAX is not empty"
ln -- "$game/PLAYER.DAX" "$scratch/dos-lock" || fail "cannot link DOS's lock file"
# DOS's appends before any run: to a file Linux made in mixed case, and a
# new file that DOS names in upper case.
spelled "$game" MAIL0.DAT Mail0.Dat
spelled "$game" MAIL1.DAT MAIL1.DAT
{ crlf "$OLD_MAIL" "$DOS_MAIL0_0"; } > "$expect/mail0.0"
{ crlf "$DOS_MAIL1_0"; } > "$expect/mail1.0"
same_file "Mail0.Dat after DOS's echo >> MAIL0.DAT" "$game/Mail0.Dat" "$expect/mail0.0"
same_file "MAIL1.DAT made by DOS" "$game/MAIL1.DAT" "$expect/mail1.0"
cp -- "$game/LogNow.Txt" "$expect/lognow.0"

# ------------------------------------- 1. DOS holds PLAYER.DAX, statwrd runs
: > "$prog/WARNMSG.DAX"
: > "$prog/warnmsg.dax"
start_checker() {
  t_checker=${EPOCHREALTIME/./}
  ( cd "$run" && exec ${WARDEN_EMULATOR:-} "$prog/statwrd" ) > "$scratch/$1.out" 2>&1 < /dev/null &
  ckpid=$! ckname=$1
  note "starts statwrd ($1), pid $ckpid"
}
checker_rc() {  # waits for the checker to end, bounded; sets CHECKER_RC
  wait_until "statwrd ($1) to end" '! running "$ckpid"'
  wait "$ckpid"; CHECKER_RC=$?
  note "statwrd ($1) ended after $(ms_since "$t_checker") ms with exit code $CHECKER_RC"
}
GUARD_MESSAGE="statwrd ended while DOS still held PLAYER.DAX"
start_checker checker1
# The lock is taken over when a PLAYER.DAX of any spelling is there that is
# not DOS's file (the upper-case spelling is checked right after).
player_lock_replaced() {
  local f
  for f in "$game"/[Pp][Ll][Aa][Yy][Ee][Rr].[Dd][Aa][Xx]; do
    [ -e "$f" ] && ! [ "$f" -ef "$scratch/dos-lock" ] && return 0
  done
  return 1
}
wait_until "statwrd to take PLAYER.DAX over from DOS" player_lock_replaced 'running "$ckpid"'
waited=$(ms_since "$t_checker")
note "statwrd replaced DOS's PLAYER.DAX with its own after $waited ms"
[ "$waited" -ge 450 ] || fail "statwrd took DOS's lock over after $waited ms, before its nine polls of 50 ms"
cmp -s "$game/Player.Dat" "$expect/player1.dat" || fail "Player.Dat changed while DOS held PLAYER.DAX"
spelled "$game" PLAYER.DAX PLAYER.DAX

GUARD_MESSAGE="statwrd ended before it waited on the template lock WARNMSG.DAX"
wait_until "statwrd to wait on the second spelling of the template lock" \
  '! [ -e "$prog/WARNMSG.DAX" ]' 'running "$ckpid"'
[ -e "$prog/warnmsg.dax" ] || fail "statwrd deleted both spellings of the template lock"
[ -e "$game/PLAYER.DAX" ] || fail "statwrd does not hold PLAYER.DAX while it sends its first warning"
note "statwrd holds PLAYER.DAX and waits on warnmsg.dax, inside its walk"
cmp -s "$game/Player.Dat" "$expect/player1.dat" || fail "Player.Dat changed before the first warning was sent"
: > "$game/LOOK.SIG"
note "asks DOS to look (LOOK.SIG)"
GUARD_MESSAGE="statwrd ended while it should wait on the template lock"
wait_until "DOS to look for PLAYER.DAX (D:\\SAW.SIG or D:\\MISSED.SIG)" \
  '[ -e "$dos/SAW.SIG" ] || [ -e "$dos/MISSED.SIG" ]' 'running "$ckpid"'
[ -e "$dos/SAW.SIG" ] || fail "DOS did not see the checker's PLAYER.DAX while the checker walked"
grep -Eq '^PLAYER +DAX +0 ' "$dos/DIRLOCK.TXT" ||
  { show "$dos/DIRLOCK.TXT"; fail "DOS's dir does not list an empty PLAYER.DAX"; }
note "DOS saw PLAYER.DAX while statwrd walked"

# ------------------------- 2. DOS waits in its if-exist loop, touches nothing
for round in 1 2; do
  wait_until "DOS to make PING.SIG in its wait loop (round $round)" '[ -e "$game/PING.SIG" ]' 'running "$ckpid"'
  rm -f -- "$game/PING.SIG"
  note "DOS is in its wait loop and sees PLAYER.DAX (PING.SIG round $round)"
done
wait_until "DOS to make PING.SIG again after the last deletion" '[ -e "$game/PING.SIG" ]' 'running "$ckpid"'
same_file "LogNow.Txt while DOS waits" "$game/LogNow.Txt" "$expect/lognow.0"
same_file "Mail0.Dat while DOS waits" "$game/Mail0.Dat" "$expect/mail0.0"
same_file "MAIL1.DAT while DOS waits" "$game/MAIL1.DAT" "$expect/mail1.0"
# The news comes last, still under the player lock: hold the checker there
# too, by the same two spellings of LOGNOW.TXX, and see that DOS still waits.
: > "$game/LOGNOW.TXX"
: > "$game/lognow.txx"
rm -f -- "$prog/warnmsg.dax"
note "lets statwrd go on (deleted warnmsg.dax); LOGNOW.TXX and lognow.txx planted"
GUARD_MESSAGE="statwrd ended before it waited on the news lock LOGNOW.TXX"
wait_until "statwrd to wait on the second spelling of the news lock" \
  '! [ -e "$game/LOGNOW.TXX" ]' 'running "$ckpid"'
[ -e "$game/lognow.txx" ] || fail "statwrd deleted both spellings of the news lock"
note "statwrd has sent its warnings and waits on lognow.txx before the news"
GUARD_MESSAGE="statwrd ended while it should wait on the news lock"
[ -e "$game/PLAYER.DAX" ] || fail "statwrd no longer holds PLAYER.DAX, and the news is still to come"
spelled "$game" PLAYER.DAX PLAYER.DAX
rm -f -- "$game/PING.SIG"
wait_until "DOS to make PING.SIG while statwrd waits to post the news" '[ -e "$game/PING.SIG" ]' 'running "$ckpid"'
note "DOS still waits for PLAYER.DAX (PING.SIG round 3)"
{ cat "$expect/mail0.0"; warning 1 80 50; } > "$expect/mail0.w"
{ cat "$expect/mail1.0"; warning 2 100 75; } > "$expect/mail1.w"
same_file "LogNow.Txt before the news" "$game/LogNow.Txt" "$expect/lognow.0"
same_file "Mail0.Dat: the warning, no DOS line yet" "$game/Mail0.Dat" "$expect/mail0.w"
same_file "MAIL1.DAT: the warning, no DOS line yet" "$game/MAIL1.DAT" "$expect/mail1.w"
rm -f -- "$game/lognow.txx"
note "lets statwrd post the news (deleted lognow.txx)"
GUARD_MESSAGE=
checker_rc checker1
[ "$CHECKER_RC" = 0 ] || fail "statwrd (run 1) ended with exit code $CHECKER_RC"
[ "$(stat -c %h "$scratch/dos-lock")" = 1 ] || fail "DOS's own PLAYER.DAX was not deleted by the takeover"
wait_until "DOS to append after the lock was gone (D:\\RUN1.SIG)" '[ -e "$dos/RUN1.SIG" ]'
note "DOS appended its lines after PLAYER.DAX was gone"
no_lock_files "$game" "after run 1"
no_lock_files "$prog" "after run 1"
same_file "Player.Dat after run 1" "$game/Player.Dat" "$expect/player1-fixed.dat"
{ crlf "$OLD_NEWS" "$NEWS1" "$NEWS2" "$DOS_NEWS_1"; printf '\032'; } > "$expect/lognow.1"
{ cat "$expect/mail0.w"; crlf "$DOS_MAIL0_1"; } > "$expect/mail0.1"
cp -- "$expect/mail1.w" "$expect/mail1.1"
same_file "LogNow.Txt: the checker's news, then DOS's line and Ctrl-Z" "$game/LogNow.Txt" "$expect/lognow.1"
same_file "Mail0.Dat: the checker's warning, then DOS's line" "$game/Mail0.Dat" "$expect/mail0.1"
same_file "MAIL1.DAT: DOS's line, then the checker's warning" "$game/MAIL1.DAT" "$expect/mail1.1"

# ----------------------- 3. the second run appends after DOS's text (Ctrl-Z cut)
players 90 120 "$game/Player.Dat" || fail "wardgen players failed"
note "the players cheated again (Player.Dat rewritten)"
start_checker checker2
checker_rc checker2
[ "$CHECKER_RC" = 0 ] || fail "statwrd (run 2) ended with exit code $CHECKER_RC"
same_file "Player.Dat after run 2" "$game/Player.Dat" "$expect/player2-fixed.dat"
{ crlf "$OLD_NEWS" "$NEWS1" "$NEWS2" "$DOS_NEWS_1" "$NEWS1" "$NEWS2"; } > "$expect/lognow.2"
{ cat "$expect/mail0.1"; warning 1 90 50; } > "$expect/mail0.2"
{ cat "$expect/mail1.1"; warning 2 120 75; } > "$expect/mail1.2"
same_file "LogNow.Txt after run 2: Ctrl-Z cut, the news right after DOS's line" "$game/LogNow.Txt" "$expect/lognow.2"
same_file "Mail0.Dat after run 2" "$game/Mail0.Dat" "$expect/mail0.2"
same_file "MAIL1.DAT after run 2" "$game/MAIL1.DAT" "$expect/mail1.2"
: > "$game/AFTER2.SIG"
note "asks DOS to append and type (AFTER2.SIG)"
wait_until "DOS to append and type the files (D:\\DONE.SIG)" '[ -e "$dos/DONE.SIG" ]'
note "DOS typed the files"
wait_until "DOSBox to exit" '! running "$dospid"'
note "DOSBox exited"

{ cat "$expect/lognow.2"; crlf "$DOS_NEWS_2"; } > "$expect/lognow.3"
{ cat "$expect/mail0.2"; crlf "$DOS_MAIL0_2"; } > "$expect/mail0.3"
{ cat "$expect/mail1.2"; crlf "$DOS_MAIL1_2"; } > "$expect/mail1.3"
same_file "LogNow.Txt at the end" "$game/LogNow.Txt" "$expect/lognow.3"
same_file "Mail0.Dat at the end" "$game/Mail0.Dat" "$expect/mail0.3"
same_file "MAIL1.DAT at the end" "$game/MAIL1.DAT" "$expect/mail1.3"
same_file "DOS's type LOGNOW.TXT" "$dos/TLOGNOW.TXT" "$expect/lognow.3"
same_file "DOS's type MAIL0.DAT" "$dos/TMAIL0.TXT" "$expect/mail0.3"
same_file "DOS's type MAIL1.DAT" "$dos/TMAIL1.TXT" "$expect/mail1.3"

# ----------------------------------------- 4. one file per name, both sides
spelled "$game" LOGNOW.TXT LogNow.Txt
spelled "$game" PLAYER.DAT Player.Dat
spelled "$game" MAIL0.DAT Mail0.Dat
spelled "$game" MAIL1.DAT MAIL1.DAT
no_lock_files "$game" "at the end"
no_lock_files "$prog" "at the end"
for f in "$game"/*; do
  case ${f##*/} in
    LogNow.Txt|Player.Dat|Mail0.Dat|MAIL1.DAT|*.SIG) ;;
    *) fail "unexpected file ${f##*/} in the game directory" ;;
  esac
done
# DOS's dir shows each of them at the size Linux sees.
for pair in LOGNOW.TXT:LogNow.Txt PLAYER.DAT:Player.Dat MAIL0.DAT:Mail0.Dat MAIL1.DAT:MAIL1.DAT; do
  dosname=${pair%%:*} linuxname=${pair#*:}
  dossize=$(awk -v n="${dosname%.*}" -v e="${dosname#*.}" '$1 == n && $2 == e { gsub(",", "", $3); print $3 }' "$dos/DIRGAME.TXT")
  linuxsize=$(stat -c %s "$game/$linuxname")
  [ "$dossize" = "$linuxsize" ] ||
    { show "$dos/DIRGAME.TXT"; fail "DOS lists $dosname with ${dossize:-no} size, Linux sees $linuxname with $linuxsize bytes"; }
done

note "all checks passed"
failed=0
echo "PASS: DOSBox and statwrd shared the game directory ($(ms_since "$t_start") ms)"
cat "$scratch/linux.trace"
echo "DOS side:"
tr -d '\r' < "$dos/TRACE.TXT" | sed 's/^/         /'
