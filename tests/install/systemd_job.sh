#!/bin/bash
# The nightly job as a sysop meets it, run by scripts/systemd-test.sh as
# root in a Debian booted with systemd as PID 1: the package installed with
# dpkg -i, a BBS whose game directory (under the BBS user's home) and log
# directory belong to another user and group, the job started by systemd
# without, then with the drop-in that the README gives, the timer, a second
# start during a run, the sandbox seen from inside, a missing game
# directory. /test holds statwarden.deb, wardgen and systemd_probe.sh.
set -euo pipefail
t=/test
dir=/var/lib/statwarden
game=/home/bbs/lord
logs=/srv/bbs/logs
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }
indent() { sed 's/^/     /'; }
# Waits up to LIMIT seconds for the command to succeed.
wait_for() {
  local limit=$1 what=$2
  shift 2
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  fail "$what: not after $limit s"
}
prop() { systemctl show -p "$1" --value statwarden.service; }
# What one run of the unit printed, standard output and error, as the
# journal has it, found by the run's invocation id (systemd's own lines
# about the unit are not in it). start_unit takes the id of the run it
# starts: the one that is new in the unit's journal.
invocation=""
invocations() {
  journalctl --no-pager -o export _SYSTEMD_UNIT=statwarden.service | sed -n 's/^_SYSTEMD_INVOCATION_ID=//p' | sort -u
}
run_lines() { journalctl --no-pager -o cat _SYSTEMD_INVOCATION_ID="$invocation"; }
# (grep reads to the end: with pipefail, an early exit would fail journalctl.)
run_has() { run_lines | grep -- "$1" > /dev/null; }
# Starts the unit as the sysop would and waits until the journal of that
# run holds a line matching $2; $1 is the exit code systemctl start must
# give (0, or "fail" for any other).
start_unit() {
  local want=$1 pattern=$2 rc=0 before
  before=$(invocations)
  systemctl start statwarden.service 2> /tmp/start.err || rc=$?
  new_run_has() {
    invocation=$(comm -13 <(echo "$before") <(invocations) | tail -1)
    [ -n "$invocation" ] && run_has "$1"
  }
  case $want in
    0) [ "$rc" = 0 ] || { cat /tmp/start.err; new_run_has . || true; run_lines | indent; fail "systemctl start: exit $rc"; } ;;
    fail) [ "$rc" != 0 ] || fail "systemctl start succeeded" ;;
  esac
  wait_for 20 "a line '$pattern' in the journal of the run" new_run_has "$pattern"
  run_lines | indent
}
hp_max() { od -An -t d2 -j $((236 * $1 + 78)) -N 2 "$game/PLAYER.DAT" | tr -d ' '; }
runs_logged() { grep -ac "Total Violations" "$logs/STATWRD.LOG" 2> /dev/null || true; }
drop_in=/etc/systemd/system/statwarden.service.d

step "systemd is PID 1: $(cat /proc/1/comm), $(systemctl --version | head -1)"
[ "$(cat /proc/1/comm)" = systemd ] || fail "PID 1 is $(cat /proc/1/comm)"

step "dpkg -i statwarden.deb: the units installed, not enabled; verified; the exposure score"
dpkg -i "$t/statwarden.deb" > /tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; fail "dpkg -i failed"; }
unit=$(prop FragmentPath)
[ -f "$unit" ] || fail "no statwarden.service"
for timer in statwarden.timer statwarden-rotate.timer; do
  [ "$(systemctl is-enabled $timer || true)" = disabled ] || fail "$timer is $(systemctl is-enabled $timer)"
  [ "$(systemctl is-active $timer || true)" = inactive ] || fail "$timer was started"
done
verify=$(cd /tmp && systemd-analyze verify statwarden.service statwarden.timer \
  statwarden-rotate.service statwarden-rotate.timer 2>&1) || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify is not clean: $verify"
score=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
echo "     systemd-analyze security --offline=true $unit: $score"
awk -v s="$score" 'BEGIN { exit !(s != "" && s <= 2.0) }' || fail "the unit's exposure is ${score:-unknown}, over 2.0"

step "a BBS: $game and $logs belong to bbs:bbs (2770), a cheater at level 3"
useradd --create-home --home-dir /home/bbs --shell /bin/sh --user-group bbs
chmod 750 /home/bbs
useradd --no-create-home --shell /bin/sh --groups statwarden,bbs sysop
mkdir -p "$game" /srv/bbs "$logs"
chown bbs:bbs "$game" "$logs" && chmod 2770 "$game" "$logs"
"$t/wardgen" settings "$dir/STATWRD.DAT" --game-dir "$game/" --log-path "$logs/" --log-enabled 1 \
  --program-dir "$dir/" --limit 3 0 250
chown sysop:statwarden "$dir/STATWRD.DAT" && chmod 644 "$dir/STATWRD.DAT"
printf 'Cid||3|900|900|10|10|1|0|15|3|0\n' | "$t/wardgen" players "$game/PLAYER.DAT"
chown bbs:bbs "$game/PLAYER.DAT" && chmod 660 "$game/PLAYER.DAT"
player=$(sha256sum < "$game/PLAYER.DAT")

# Each directive of the README's drop-in left out in turn: the run fails
# with the checker's line in the journal, before any change to the game.
readme_group='SupplementaryGroups=bbs'
readme_paths="ReadWritePaths=-$game -$logs"
mkdir -p "$drop_in"
for case in "no drop-in|" "the paths without the group|$readme_paths" "the group without the paths|$readme_group"; do
  what=${case%%|*} directive=${case#*|}
  step "$what: systemctl start fails, the checker's line in the journal, the player file as it was"
  rm -f "$drop_in/override.conf"
  [ -z "$directive" ] || printf '[Service]\n%s\n' "$directive" > "$drop_in/override.conf"
  systemctl daemon-reload
  case $directive in
    SupplementaryGroups=*) expected="Read-only file system" ;;
    *) expected="Permission denied (error 5); join group bbs" ;;
  esac
  start_unit fail "^statwrd: cannot .* \($game\|$logs\)/.*: $expected"
  [ "$(sha256sum < "$game/PLAYER.DAT")" = "$player" ] || fail "the failed run changed PLAYER.DAT"
done
rm -f "$drop_in/override.conf"

step "the README's drop-in with systemctl edit, then systemctl start statwarden.service"
# The drop-in as the README gives it; systemctl edit runs the editor on its
# file, here one that copies it in, on a terminal (script), as edit wants.
printf '[Service]\n%s\n%s\n' "$readme_group" "$readme_paths" > /tmp/override.conf
script -qec "SYSTEMD_EDITOR='cp /tmp/override.conf' systemctl edit statwarden.service" /dev/null < /dev/null > /tmp/edit.out ||
  { cat /tmp/edit.out; fail "systemctl edit failed"; }
[ -f "$drop_in/override.conf" ] || fail "systemctl edit made no $drop_in/override.conf"
systemctl cat statwarden.service | sed -n '/override.conf/,$p' | indent
start_unit 0 "Total Violations:   1"
[ "$(prop Result) $(prop ExecMainStatus)" = "success 0" ] || fail "the run: $(prop Result), exit $(prop ExecMainStatus)"
[ "$(hp_max 0)" = 250 ] || fail "Cid's maximum hit points are $(hp_max 0), not lowered to 250"
grep -q "maximum hit points were .*900" "$game/MAIL0.DAT" || fail "no warning mailed: $(cat "$game/MAIL0.DAT" 2> /dev/null)"
[ "$(stat -c '%G %a' "$game/MAIL0.DAT")" = "bbs 664" ] || fail "MAIL0.DAT is $(stat -c '%G %a' "$game/MAIL0.DAT")"
[ "$(runs_logged)" = 1 ] || fail "STATWRD.LOG holds $(runs_logged) runs"
run_has "Cid" || fail "the table has no row for Cid"
[ "$(journalctl --no-pager -o cat -u statwarden.service | grep -c $'\e')" = 0 ] || fail "the journal holds escape sequences"
echo "     exit 0; Cid's maximum hit points 900 -> $(hp_max 0); MAIL0.DAT and STATWRD.LOG written; no escape sequence in the journal"
echo "     systemd-analyze security statwarden.service (with the drop-in): $(systemd-analyze security statwarden.service 2>&1 | sed -n 's/.*Overall exposure level for .*: //p')"

step "the timer: enabled, listed with its next run at 04:00"
systemctl enable --now statwarden.timer 2>&1 | indent
timers=$(systemctl list-timers --all statwarden.timer)
echo "$timers" | indent
echo "$timers" | grep -q "04:00:00 .*statwarden\.timer *statwarden\.service" || fail "list-timers does not show the timer"
# Stopped again, so that a night cannot fall into the steps below.
systemctl disable --now statwarden.timer 2> /dev/null

step "a second start while a run is under way makes no second run"
printf 'Cid||3|250|250|10|10|1|0|15|3|0\nDee||3|800|800|10|10|1|0|15|3|0\n' | "$t/wardgen" players "$game/PLAYER.DAT"
# The run is held at its start, before statwrd, until the gate opens; the
# unit is then as during any run: activating, its main process running.
mkdir -p /run/statwarden-gate
printf '[Service]\nExecStart=\nExecStart=/bin/sh -c %s\n' \
  "'while [ ! -e /run/statwarden-gate/open ]; do sleep 0.1; done; exec /usr/bin/statwrd'" > "$drop_in/zz-gate.conf"
systemctl daemon-reload
before=$(runs_logged)
systemctl start --no-block statwarden.service
held() { [ "$(prop ActiveState) $(prop SubState)" = "activating start" ]; }
wait_for 20 "the first run under way" held
# The second start returns once systemd has its request: it joins the
# run's start job, so the unit still has one job, the one under way.
systemctl start --no-block statwarden.service
systemctl list-jobs | indent
[ "$(systemctl list-jobs --no-legend | grep -c 'statwarden\.service')" = 1 ] || fail "the unit has more than one job"
held || fail "the run is no longer held"
touch /run/statwarden-gate/open
done_run() { [ "$(prop ActiveState)" != activating ] && [ -z "$(systemctl list-jobs --no-legend | grep 'statwarden\.service')" ]; }
wait_for 20 "the run ended" done_run
[ "$(prop Result) $(prop ExecMainStatus)" = "success 0" ] || fail "the run: $(prop Result), exit $(prop ExecMainStatus)"
[ "$(runs_logged)" = $((before + 1)) ] || fail "two starts made $(($(runs_logged) - before)) runs"
[ "$(grep -c "maximum hit points were .*800" "$game/MAIL1.DAT")" = 1 ] || fail "Dee was not warned once: $(cat "$game/MAIL1.DAT")"
echo "     one job for both starts; STATWRD.LOG: $before runs before, $(runs_logged) after; Dee warned once"
rm -rf "$drop_in/zz-gate.conf" /run/statwarden-gate
systemctl daemon-reload

step "the sandbox seen from inside the unit (systemd_probe.sh in place of statwrd)"
outside_ns=$(for ns in mnt net ipc uts; do readlink "/proc/1/ns/$ns"; done | tr '\n' ' ')
# Directories the job's user could write by their modes, not in the unit.
mkdir -p /srv/other "/home/bbs/other"
chown statwarden /srv/other && chown bbs:bbs /home/bbs/other && chmod 2770 /home/bbs/other
printf '[Service]\nExecStart=\nExecStart=/bin/bash %s\nEnvironment="GAME=%s" "LOGS=%s" "OUTSIDE_WRITABLE=%s" "OUTSIDE_NS=%s"\n' \
  "$t/systemd_probe.sh" "$game" "$logs" "/srv/other /home/bbs/other" "$outside_ns" > "$drop_in/zz-probe.conf"
systemctl daemon-reload
# A file in the container's /tmp, which the unit must not see.
touch /tmp/outside-the-unit
start_unit 0 "PrivateTmp"
run_has "^FAIL" && fail "the probe found the sandbox open"

step "IPAddressDeny= alone: the probe again with PrivateNetwork= and RestrictAddressFamilies= lifted"
printf '[Service]\nPrivateNetwork=no\nRestrictAddressFamilies=\nExecStart=\nExecStart=/bin/bash %s ip\n' \
  "$t/systemd_probe.sh" > "$drop_in/zz-probe.conf"
systemctl daemon-reload
start_unit 0 "IPAddressDeny"
rm -f "$drop_in/zz-probe.conf"
systemctl daemon-reload

step "a missing game directory: the unit fails with the checker's exit code and its line"
"$t/wardgen" settings "$dir/STATWRD.DAT" --game-dir /srv/bbs/gone/ --log-path "$logs/" --log-enabled 1 \
  --program-dir "$dir/"
# The same run by hand, as the unit's user with its groups, gives the
# expected exit code and line.
rc=0
(cd "$dir" && setpriv --reuid=statwarden --regid=statwarden --groups="$(id -G statwarden | tr ' ' ,),$(getent group bbs | cut -d: -f3)" \
  -- env -i PATH=/usr/bin:/bin /usr/bin/statwrd > /dev/null 2> /tmp/by-hand.err) || rc=$?
line=$(head -1 /tmp/by-hand.err)
[ "$rc" != 0 ] && [ -n "$line" ] || fail "statwrd by hand on a missing game directory: exit $rc, '$line'"
start_unit fail "^statwrd: "
[ "$(prop Result)" = exit-code ] && [ "$(prop ExecMainStatus)" = "$rc" ] ||
  fail "the unit: $(prop Result), exit $(prop ExecMainStatus); by hand: exit $rc"
run_lines | grep -xF -- "$line" > /dev/null || fail "the journal does not hold the checker's line: $line"
systemctl status statwarden.service 2>&1 | grep 'Main PID\|Process:' | indent || true
echo "     exit $rc as by hand; the line: $line"
systemctl reset-failed statwarden.service
echo "all steps passed"
