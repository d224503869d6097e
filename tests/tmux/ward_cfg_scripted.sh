#!/usr/bin/env bash
# ward-cfg with its standard input from a pipe: the keys are the input's
# bytes (escape sequences decoded as a terminal's), and at the end the
# final screen is printed as 25 lines of UTF-8 text, whatever the locale.
# The end of the input before Q ends the run as Ctrl-C does.
#
#   ward_cfg_scripted.sh WARD_CFG
set -euo pipefail

ward_cfg=${1:?usage: ward_cfg_scripted.sh WARD_CFG}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ward-cfg-scripted-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export LANG=C LC_ALL=C

fail() {
  echo "FAIL [$case_name]: $*" >&2
  [ -f "$dir/out" ] && { echo "--- printed:" >&2; cat "$dir/out" >&2; }
  exit 1
}
run() {  # run NAME KEYS: runs the editor in a fresh installation
  case_name=$1
  dir="$scratch/$1"
  mkdir -p "$dir"
  cp "$ward_cfg" "$dir/ward-cfg"
  rc=0
  printf "$2" | ${WARDEN_EMULATOR:-} "$dir/ward-cfg" > "$dir/out" 2> "$dir/err" || rc=$?
}
line() { sed -n "$1p" "$dir/out"; }
expect_line() { [ "$(line "$1")" = "$2" ] || fail "line $1 is '$(line "$1")', expected '$2'"; }
expect_rc() { [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"; }
u16() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' \n'; }
# Waits (a minute at most) until process PID sleeps waiting for its input,
# in a poll or a read of it (its /proc/PID/wchan): it has read every key
# written so far and waits for the next.
until_waiting_for_input() {  # PID
  local deadline=$((SECONDS + 60)) state="" in=""
  while true; do
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) || state=gone
    in=$(cat "/proc/$1/wchan" 2> /dev/null) || in=""
    [ "$state" = S ] && [[ $in =~ poll|select|pipe_read ]] && return 0
    [ "$state" != gone ] && [ "$state" != Z ] || fail "the editor ended before it waited for a key"
    ((SECONDS < deadline)) || fail "the editor never waited for a key in 60 s (state $state, in '$in')"
    sleep 0.01
  done
}

run quit '2\033OS1 120\rqQ'
expect_rc 0
[ "$(wc -l < "$dir/out")" = 25 ] || fail "$(wc -l < "$dir/out") lines printed"
expect_line 3 "    STATWARDEN v1.5"
expect_line 10 "    [1,2,3] Edit, [Q] to quit:"
[ "$(u16 "$dir/STATWRD.DAT" 4636)" = 120 ] || fail "level 2 hit points saved as $(u16 "$dir/STATWRD.DAT" 4636)"
# Saved, with the new file's DOS game directory, which names nothing here.
[ "$(cat "$dir/err")" = "ward-cfg: the game directory C:\\LORD\\ does not exist (saved as typed); statwrd needs the directory that holds the game's PLAYER.DAT" ] ||
  fail "standard error says: $(cat "$dir/err")"
# A game directory with its PLAYER.DAT and a log directory that is there:
# nothing to say.
mkdir -p "$dir/lord" "$dir/logs"
: > "$dir/lord/player.dat"
rc=0
printf "11\025$dir/lord\rL$dir/logs\rqQ" | ${WARDEN_EMULATOR:-} "$dir/ward-cfg" > "$dir/out" 2> "$dir/err" || rc=$?
expect_rc 0
[ ! -s "$dir/err" ] || fail "wrote to standard error: $(cat "$dir/err")"
# No PLAYER.DAT there, and a log directory that is not.
rm "$dir/lord/player.dat"
rc=0
printf "11\025$dir/lord/\rL\025$dir/no-logs\rqQ" | ${WARDEN_EMULATOR:-} "$dir/ward-cfg" > "$dir/out" 2> "$dir/err" || rc=$?
expect_rc 0
[ "$(cat "$dir/err")" = "ward-cfg: no PLAYER.DAT in the game directory $dir/lord/ (saved as typed); statwrd needs the game's player file there
ward-cfg: the log directory $dir/no-logs/ does not exist (saved as typed); statwrd stops at its log until it is made" ] ||
  fail "standard error says: $(cat "$dir/err")"
[ "$(dd if="$dir/STATWRD.DAT" bs=1 skip=257 count=$((${#dir} + 9)) 2> /dev/null)" = "$dir/no-logs/" ] ||
  fail "the log directory was not saved as typed"

# Keys that end before Q: exit 255, nothing saved, and standard error says
# so in one line, after the screen.
readonly KEYS_ENDED="ward-cfg: the keys ended before Q; nothing saved"
run end_of_keys '2\033[[D15'
expect_rc 255
expect_line 5 "              EDITING LEVEL: 2"
expect_line 7 "    [1]  MAX Hit Points: 5^C"
[ "$(u16 "$dir/STATWRD.DAT" 4636)" = 75 ] || fail "an edit was saved after the end of the keys"
[ "$(cat "$dir/err")" = "$KEYS_ENDED" ] || fail "standard error says: $(cat "$dir/err")"

# A key of two codes (Left) types nothing in a text field.
run glyphs '30\342\225\220\342\225\254x\033[D\r'
expect_rc 255
expect_line 5 "    [0]  Exempt Player  #1: ═╬x"
[ "$(cat "$dir/err")" = "$KEYS_ENDED" ] || fail "standard error says: $(cat "$dir/err")"

run nothing ''
expect_rc 255
expect_line 10 "    [1,2,3] Edit, [Q] to quit: ^C"
[ "$(cat "$dir/err")" = "$KEYS_ENDED" ] || fail "standard error says: $(cat "$dir/err")"
# The same for a file of keys, and the standard error line comes after the
# screen when both go to one place.
run from_file ''
printf '1' > "$dir/keys"
rc=0
${WARDEN_EMULATOR:-} "$dir/ward-cfg" < "$dir/keys" > "$dir/both" 2>&1 || rc=$?
expect_rc 255
[ "$(tail -1 "$dir/both")" = "$KEYS_ENDED" ] || fail "the last line is: $(tail -1 "$dir/both")"
[ "$(wc -l < "$dir/both")" = 26 ] || fail "$(wc -l < "$dir/both") lines"
# A screen that cannot be printed is never success, and no data file can
# take the place of a closed standard descriptor.
run full_output 'q'
rc=0
printf 'q' | ${WARDEN_EMULATOR:-} "$dir/ward-cfg" > /dev/full 2> "$dir/err" || rc=$?
expect_rc 101
[ "$(tail -1 "$dir/err")" = "ward-cfg: cannot write standard output: No space left on device (error 101)" ] ||
  fail "standard error says: $(cat "$dir/err")"
rc=0
printf 'q' | ${WARDEN_EMULATOR:-} "$dir/ward-cfg" > /dev/full 2> /dev/full || rc=$?
expect_rc 101

run closed_descriptors ''
rc=0
printf '2\033OS1 120\rqQ' | ${WARDEN_EMULATOR:-} "$dir/ward-cfg" >&- 2>&- || rc=$?
expect_rc 0
[ "$(stat -c %s "$dir/STATWRD.DAT")" = 4796 ] || fail "STATWRD.DAT is $(stat -c %s "$dir/STATWRD.DAT") bytes"
[ "$(u16 "$dir/STATWRD.DAT" 4636)" = 120 ] || fail "level 2 hit points saved as $(u16 "$dir/STATWRD.DAT" 4636)"
[ -z "$(ls "$dir" | grep -v -x -e ward-cfg -e STATWRD.DAT -e out -e err)" ] || fail "left: $(ls "$dir")"
# SIGTERM while the editor waits for a key from a slow script ends it as
# Ctrl-C does, with 128 + 15 and nothing saved.
run term_signal ''
mkfifo "$dir/keys"
before=$(od -An -tx1 "$dir/STATWRD.DAT")
${WARDEN_EMULATOR:-} "$dir/ward-cfg" < "$dir/keys" > "$dir/out" 2> "$dir/err" &
pid=$!
exec 7> "$dir/keys"
printf '2\033OS1 120\r' >&7
until_waiting_for_input "$pid"
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
exec 7>&-
expect_rc 143
[ "$(od -An -tx1 "$dir/STATWRD.DAT")" = "$before" ] || fail "STATWRD.DAT changed"
[ -z "$(ls "$dir" | grep -v -x -e ward-cfg -e STATWRD.DAT -e out -e err -e keys)" ] || fail "left: $(ls "$dir")"
echo "ward-cfg scripted: all cases passed"
