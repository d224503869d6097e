#!/usr/bin/env bash
# The Debian package as a sysop meets it: built from a clean checkout with
# its tests and checked by lintian (scripts/package.sh), installed with
# dpkg -i, used by a non-root member of the group statwarden (ward-cfg
# scripted, statwrd on a demo game), turned against by another member
# (symbolic links planted) and by root (refused), its systemd units verified
# and the service's command line run as its user, upgraded over itself with
# the sysop's
# STATWRD.DAT and WARNMSG.DAT kept byte for byte, removed and purged.
#
#   scripts/package-test.sh [BUILD_DIR]     # BUILD_DIR holds wardgen (default build/)
#   PACKAGE_DEB=out/statwarden_1.5_amd64.deb scripts/package-test.sh    # a package built before
#
# Disposable: dpkg runs in a mount namespace of its own in which /etc, /usr
# and /var are overlays on scratch directories (and /run/systemd an empty
# tmpfs, so no maintainer script talks to the machine's systemd), so the
# machine's package database, users and groups are left as they were: on a
# sysop's machine with statwarden installed, its package, its user and
# group and /var/lib/statwarden are removed only in the namespace, where
# the test starts from a machine that never had it, and the test checks
# afterwards that they are as before. Needs root (for dpkg and the mounts).
set -euo pipefail
unset STATWARDEN_DIR  # the packaged programs must find /var/lib/statwarden
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$ROOT/build}" && pwd)
[ -x "$build/wardgen" ] || { echo "package-test.sh: no $build/wardgen; build the project first" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh: needs root (dpkg -i and the overlay mounts)" >&2
  exit 1
fi

# In /tmp, which every user can enter: a TMPDIR may be private
# (libpam-tmpdir makes /tmp/user/UID, mode 0700).
work=$(mktemp -d /tmp/statwarden-pkgtest.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# What the other users run is copied here: the clone and its build tree may
# sit in a directory only its owner can enter (mktemp -d, root's home).
mkdir "$work/bin"
cp "$build/wardgen" "$work/bin/"
chmod 755 "$work/bin" "$work/bin/wardgen"
# PACKAGE_DEB: test a package built before instead. The package and its
# build log go to a directory of their own, kept when the build fails (the
# message names the log) and removed after the test.
if [ -n "${PACKAGE_DEB:-}" ]; then
  deb=$PACKAGE_DEB
else
  pkgout=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-package-out.XXXXXX")
  deb=$(bash "$ROOT/scripts/package.sh" "$pkgout" | tail -1)
  trap 'rm -rf "$work" "$pkgout"' EXIT
fi
[ -f "$deb" ] || { echo "package-test.sh: no package was built" >&2; exit 1; }

cat > "$work/inside.sh" << 'INSIDE'
set -euo pipefail
work=$1 deb=$2 wardgen=$3 sample=$4
for d in etc usr var; do
  mkdir -p "$work/overlay/$d.up" "$work/overlay/$d.work"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/overlay/$d.up,workdir=$work/overlay/$d.work" "/$d"
done
[ ! -d /run/systemd ] || mount -t tmpfs tmpfs /run/systemd
dir=/var/lib/statwarden
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }
sum() { sha256sum < "$1" | cut -d' ' -f1; }
install_deb() { dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }; }

# A machine that never had the package, nor the users and groups the test
# makes (on the machine itself, those of a sysop stay as they are).
! dpkg-query -W statwarden > /dev/null 2>&1 || dpkg -P statwarden > /dev/null
rm -rf "$dir"
for u in statwarden sysop planter; do
  ! getent passwd "$u" > /dev/null || userdel -f "$u" 2> /dev/null
done
for g in statwarden sysop planter bbs; do
  ! getent group "$g" > /dev/null || groupdel -f "$g"
done

step "install"
install_deb
gid=$(getent group statwarden | cut -d: -f3) || fail "no group statwarden"
[ "$gid" -lt 1000 ] || fail "statwarden is not a system group (gid $gid)"
[ "$(stat -c '%U:%G %a' "$dir")" = "root:statwarden 2775" ] || fail "$dir is $(stat -c '%U:%G %a' "$dir")"
cmp -s "$dir/WARNMSG.DAT" "$sample" || fail "no sample WARNMSG.DAT in $dir"
[ "$(stat -c '%U:%G %a' "$dir/WARNMSG.DAT")" = "root:statwarden 664" ] || fail "the sample is $(stat -c '%U:%G %a' "$dir/WARNMSG.DAT")"
for f in /usr/bin/statwrd /usr/bin/ward-cfg /usr/share/man/man1/statwrd.1.gz /usr/share/man/man1/ward-cfg.1.gz \
         /usr/share/doc/statwarden/WARNMSG.DAT /usr/share/doc/statwarden/copyright \
         /usr/share/doc/statwarden/logrotate.example; do
  [ -f "$f" ] || fail "$f is not installed"
done
man -l /usr/share/man/man1/statwrd.1.gz 2>&1 | grep -q STATWARDEN_DIR || fail "man statwrd does not render"
[ -f /usr/share/doc/statwarden/README.md ] || fail "no /usr/share/doc/statwarden/README.md, the path --help gives"
statwrd --help | grep -q "/usr/share/doc/statwarden/README.md" || fail "statwrd --help does not give the README's path"

step "the systemd units: installed, not enabled, verified; the user of the service"
units=$(dirname "$(dpkg -L statwarden | grep '/statwarden\.service$')")
all_units="statwarden.service statwarden.timer statwarden-rotate.service statwarden-rotate.timer"
for u in $all_units; do
  [ -f "$units/$u" ] || fail "no $u in the package"
done
[ -z "$(find /etc/systemd/system -name 'statwarden*' 2>/dev/null)" ] || fail "the units were enabled: $(find /etc/systemd/system -name 'statwarden*')"
verify=$(cd "$work" && systemd-analyze verify $(printf "$units/%s " $all_units) 2>&1) ||
  fail "systemd-analyze verify failed: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify is not clean: $verify"
for u in statwarden statwarden-rotate; do
  grep -qx 'Type=oneshot' "$units/$u.service" || fail "$u.service is not a oneshot"
  grep -qx 'Persistent=true' "$units/$u.timer" || fail "$u.timer is not persistent"
done
grep -qx 'ExecStart=/usr/bin/statwrd --rotate-log' "$units/statwarden-rotate.service" || fail "the rotation's service does not run statwrd --rotate-log"
# The rotation runs in the nightly job's sandbox, as its user.
[ "$(sed -n '/^ProtectSystem=/,$p' "$units/statwarden-rotate.service" | grep -v '^#')" = \
  "$(sed -n '/^ProtectSystem=/,$p' "$units/statwarden.service" | grep -v '^#')" ] || fail "the rotation's sandbox is not the nightly job's"
unit_value() { sed -n "s/^$1=//p" "$units/statwarden.service" | tail -1; }
svc_user=$(unit_value User) svc_group=$(unit_value Group)
[ "$svc_user" = statwarden ] && [ "$svc_group" = statwarden ] || fail "the service runs as $svc_user:$svc_group"
[ "$(id -u statwarden)" -lt 1000 ] || fail "statwarden is not a system user"
[ "$(id -gn statwarden)" = statwarden ] || fail "the user statwarden is not in the group statwarden"

step "statwrd --version"
out=$(cd "$work" && statwrd --version 2>&1) && rc=0 || rc=$?
[ "$rc" = 0 ] && [ "$out" = "statwrd 1.5" ] || fail "statwrd --version: exit $rc, '$out'"

step "a sysop in the group: ward-cfg scripted, statwrd on a demo game"
useradd --no-create-home --shell /bin/sh --groups statwarden sysop
as_sysop() { setpriv --reuid=sysop --regid=sysop --init-groups -- env HOME=/nonexistent "$@"; }
game=$work/game
mkdir "$game" && chown sysop: "$game"
printf 'Ann||1|70|70|10|10|1|0|15|3|0\nBob||2|90|80|10|10|1|0|15|3|0\n' | as_sysop "$wardgen" players "$game/PLAYER.DAT"
# General settings, field 1: the game directory, its old text erased.
keys="11$(printf '\b%.0s' 1 2 3 4 5 6 7 8)$game/\rqQ"
printf "$keys" | as_sysop ward-cfg > "$work/cfg.out" 2>&1 || { cat "$work/cfg.out"; fail "ward-cfg failed"; }
[ "$(stat -c '%U:%G %s' "$dir/STATWRD.DAT")" = "sysop:statwarden 4796" ] || fail "STATWRD.DAT is $(stat -c '%U:%G %s' "$dir/STATWRD.DAT")"
(cd "$work" && as_sysop statwrd > "$work/run.out" 2>&1) || { cat "$work/run.out"; fail "statwrd failed"; }
grep -q "Total Violations:   2" "$work/run.out" || { cat "$work/run.out"; fail "statwrd found no violation"; }
[ -s "$game/MAIL0.DAT" ] || fail "no warning was mailed"
grep -q "maximum hit points were .*70" "$game/MAIL0.DAT" || fail "the mail is not the sample's: $(cat "$game/MAIL0.DAT")"
[ -z "$(find "$dir" "$game" -iname '*.??x')" ] || fail "lock files left: $(find "$dir" "$game" -iname '*.??x')"
# The settings ward-cfg made keep no log: the rotation says so, exit 1.
rc=0; (cd "$work" && as_sysop statwrd --rotate-log > "$work/rotate.out" 2>&1) || rc=$?
[ "$rc" = 1 ] && grep -q "^statwrd: no log to rotate: logging is off in the settings" "$work/rotate.out" ||
  { cat "$work/rotate.out"; fail "statwrd --rotate-log without a log: exit $rc"; }

step "the logrotate example rotates by rename, compressing a week later"
if command -v logrotate > /dev/null; then
  mkdir "$work/logs"
  printf 'week one\r\n' > "$work/logs/STATWRD.LOG"
  sed -e "s|/srv/bbs/logs/|$work/logs/|" -e 's/^\tsu bbs bbs$/\tsu root root/' /usr/share/doc/statwarden/logrotate.example > "$work/logrotate.conf"
  grep -q "^$work/logs/STATWRD.LOG {" "$work/logrotate.conf" || fail "the logrotate example names no /srv/bbs/logs/STATWRD.LOG"
  # A run that holds the log open (as one that was writing during the
  # rename) goes on writing into the renamed file.
  exec 7>> "$work/logs/STATWRD.LOG"
  logrotate -f -s "$work/logrotate.state" "$work/logrotate.conf" || fail "logrotate refused the example"
  printf 'rest of week one\r\n' >&7
  exec 7>&-
  [ "$(ls "$work/logs")" = STATWRD.LOG.1 ] || fail "after the first rotation: $(ls "$work/logs")"
  [ "$(cat "$work/logs/STATWRD.LOG.1")" = "$(printf 'week one\r\nrest of week one\r')" ] || fail "the renamed log lost lines: $(cat -A "$work/logs/STATWRD.LOG.1")"
  printf 'week two\r\n' > "$work/logs/STATWRD.LOG"
  logrotate -f -s "$work/logrotate.state" "$work/logrotate.conf" || fail "logrotate refused the example"
  [ "$(ls "$work/logs" | tr '\n' ' ')" = "STATWRD.LOG.1 STATWRD.LOG.2.gz " ] || fail "after the second rotation: $(ls "$work/logs")"
  [ "$(zcat "$work/logs/STATWRD.LOG.2.gz")" = "$(printf 'week one\r\nrest of week one\r')" ] || fail "the compressed log is not the first week's"
else
  echo "   (no logrotate here: the example is not tried)"
fi
step "another member plants symbolic links: nothing is read through them"
useradd --no-create-home --shell /bin/sh --groups statwarden planter
as_planter() { setpriv --reuid=planter --regid=planter --init-groups -- env HOME=/nonexistent "$@"; }
# A file only the sysop may read, with lines a template would mail.
printf '1secret one\r\n1secret two\r\n' > "$work/secret"
chown sysop: "$work/secret" && chmod 600 "$work/secret"
cp -p "$dir/WARNMSG.DAT" "$work/template.kept"
printf 'Ann||1|70|70|10|10|1|0|15|3|0\n' | as_sysop "$wardgen" players "$game/PLAYER.DAT"
as_planter sh -c "rm -f '$dir/WARNMSG.DAT' && ln -s '$work/secret' '$dir/WARNMSG.DAT'"
rc=0; (cd "$work" && as_sysop statwrd > "$work/planted.out" 2> "$work/planted.err") || rc=$?
[ "$rc" = 1 ] || { cat "$work/planted.out" "$work/planted.err"; fail "statwrd on a planted template: exit $rc"; }
grep -q "WARNMSG.DAT is missing" "$work/planted.out" || { cat "$work/planted.out"; fail "no message for the planted template"; }
grep -q "^statwrd: cannot open $dir/WARNMSG.DAT: a symbolic link, not followed" "$work/planted.err" ||
  { cat "$work/planted.err"; fail "standard error does not say the template is a symbolic link"; }
! grep -rqs secret "$game" "$work/planted.out" || fail "the secret was read through the planted template"
# The settings through a link: the run stops before it reads them.
as_planter sh -c "mv '$dir/STATWRD.DAT' '$dir/kept.dat' && ln -s '$work/secret' '$dir/STATWRD.DAT'"
rc=0; (cd "$work" && as_sysop statwrd > "$work/planted.out" 2> "$work/planted.err") || rc=$?
[ "$rc" = 5 ] || { cat "$work/planted.out" "$work/planted.err"; fail "statwrd on planted settings: exit $rc"; }
grep -q "^statwrd: cannot open $dir/STATWRD.DAT: a symbolic link, not followed" "$work/planted.err" ||
  { cat "$work/planted.err"; fail "standard error does not say the settings are a symbolic link"; }
rm "$dir/STATWRD.DAT" "$dir/WARNMSG.DAT"
mv "$dir/kept.dat" "$dir/STATWRD.DAT" && cp -p "$work/template.kept" "$dir/WARNMSG.DAT"
# The runs that corrected a record left their undo journals and the
# installation's run lock (kept: it is never removed), nothing else.
[ "$(ls "$dir")" = "STATWRD.DAT
STATWRD.RUN
WARNMSG.DAT
undo" ] || fail "the planted runs left: $(ls "$dir")"
ls "$dir/undo" | grep -qx 'STATWRD-[0-9]\{8\}-[0-9]\{6\}\(-[0-9]*\)\?\.UND' || fail "no undo journal: $(ls "$dir/undo")"

step "root on the group's directory is refused, every file as it was"
state() { (cd "$dir" && ls -la --time-style=full-iso . && sha256sum STATWRD.DAT WARNMSG.DAT); }
before_root=$(state) game_before=$(sum "$game/PLAYER.DAT")
for program in statwrd ward-cfg; do
  rc=0; (cd "$work" && printf Q | $program > "$work/root.out" 2> "$work/root.err") || rc=$?
  [ "$rc" = 1 ] || { cat "$work/root.out" "$work/root.err"; fail "$program as root: exit $rc"; }
  grep -q "^$program: not running as root: $dir/ may be written by the members of group statwarden" "$work/root.err" ||
    { cat "$work/root.err"; fail "$program as root: no refusal on standard error"; }
done
[ "$(state)" = "$before_root" ] && [ "$(sum "$game/PLAYER.DAT")" = "$game_before" ] || fail "a refused root run changed a file"

# A user outside the group cannot change the installation: its lock file
# cannot be made (run-time error 5, access denied), and is told the group.
before=$(sum "$dir/STATWRD.DAT")
rc=0; printf 'Q' | setpriv --reuid=nobody --regid=nogroup --clear-groups ward-cfg > "$work/nobody.out" 2>&1 || rc=$?
[ "$rc" = 5 ] || { cat "$work/nobody.out"; fail "ward-cfg as nobody: exit $rc"; }
grep -q "^ward-cfg: cannot create $dir/STATWRD.DAX: Permission denied (error 5); join group statwarden and log in again$" "$work/nobody.out" ||
  { cat "$work/nobody.out"; fail "ward-cfg as nobody: not told which group to join"; }
[ "$(sum "$dir/STATWRD.DAT")" = "$before" ] || fail "nobody changed STATWRD.DAT"

step "the service's command line as its user, with the game directory given by a drop-in"
# The game directory belongs to the BBS's group, which the service's user
# is not in: the sysop adds it with systemctl edit (SupplementaryGroups=).
groupadd bbs
usermod -a -G bbs sysop
chgrp bbs "$game" && chmod 2770 "$game"
printf 'Cid||3|900|900|10|10|1|0|15|3|0\n' | as_sysop "$wardgen" players "$game/PLAYER.DAT"
chgrp bbs "$game"/* && chmod 660 "$game"/*
# As the unit is installed: ExecStart as User and Group, in WorkingDirectory
# with UMask, standard output to the journal (not a terminal), a bare
# environment.
as_service() {
  local groups
  groups=$(id -G "$svc_user" | tr ' ' ,)${1:+,$1}
  (cd "$(unit_value WorkingDirectory)" && umask "$(unit_value UMask)" &&
    setpriv --reuid="$svc_user" --regid="$svc_group" --groups="$groups" -- \
      env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin LANG=C.UTF-8 $(unit_value ExecStart))
}
rc=0; as_service > "$work/service.out" 2>&1 || rc=$?
[ "$rc" != 0 ] || { cat "$work/service.out"; fail "the service read the game directory before it was given the group"; }
rm -f "$dir/error.log"
mkdir -p /etc/systemd/system/statwarden.service.d
printf '[Service]\nSupplementaryGroups=bbs\n' > /etc/systemd/system/statwarden.service.d/override.conf
verify=$(cd "$work" && systemd-analyze verify "$units/statwarden.service" 2>&1) && [ -z "$verify" ] ||
  fail "systemd-analyze verify with the drop-in: $verify"
extra=$(sed -n 's/^SupplementaryGroups=//p' /etc/systemd/system/statwarden.service.d/override.conf)
rc=0; as_service "$extra" > "$work/service.out" 2>&1 || rc=$?
[ "$rc" = 0 ] || { cat "$work/service.out"; fail "the service's run: exit $rc"; }
grep -q "Total Violations:   1" "$work/service.out" || { cat "$work/service.out"; fail "the service's run found no violation"; }
! grep -q $'\e' "$work/service.out" || fail "the service's output holds escape sequences"
grep -q "maximum hit points were .*900" "$game/MAIL0.DAT" || fail "the service's run mailed no warning"
[ "$(stat -c %G "$dir/STATWRD.DAT")" = statwarden ] || fail "after the service's run STATWRD.DAT is $(stat -c %U:%G "$dir/STATWRD.DAT")"
printf 'Q' | as_sysop ward-cfg > "$work/cfg2.out" 2>&1 || { cat "$work/cfg2.out"; fail "the sysop cannot save after the service's run"; }
rm -rf /etc/systemd/system/statwarden.service.d

step "the sysop's own template, then an upgrade over the same version"
printf '1Cheating costs: |OH down to |CH.\r\n' | as_sysop tee "$dir/WARNMSG.DAT" > /dev/null
settings=$(sum "$dir/STATWRD.DAT") template=$(sum "$dir/WARNMSG.DAT")
install_deb
[ "$(sum "$dir/STATWRD.DAT")" = "$settings" ] || fail "the upgrade changed STATWRD.DAT"
[ "$(sum "$dir/WARNMSG.DAT")" = "$template" ] || fail "the upgrade changed WARNMSG.DAT"
[ "$(stat -c '%U:%G %a' "$dir")" = "root:statwarden 2775" ] || fail "after the upgrade $dir is $(stat -c '%U:%G %a' "$dir")"
[ "$(ls "$dir")" = "STATWRD.DAT
STATWRD.RUN
WARNMSG.DAT
undo" ] || fail "after the upgrade $dir holds: $(ls "$dir")"

step "remove, then purge: the sysop's files stay"
dpkg -r statwarden > /dev/null
[ ! -e /usr/bin/statwrd ] || fail "statwrd is still installed"
[ "$(sum "$dir/STATWRD.DAT")" = "$settings" ] && [ "$(sum "$dir/WARNMSG.DAT")" = "$template" ] || fail "remove changed the sysop's files"
dpkg -P statwarden > "$work/purge.log" 2>&1
[ "$(sum "$dir/STATWRD.DAT")" = "$settings" ] && [ "$(sum "$dir/WARNMSG.DAT")" = "$template" ] || fail "purge changed the sysop's files"
grep -q "is kept" "$work/purge.log" || fail "purge did not say why $dir is kept"

step "a sysop's warnmsg.dat in lower case is a template too; a purge of an unused install leaves nothing"
rm -rf "$dir"; mkdir "$dir"; printf '1mine\r\n' > "$dir/warnmsg.dat"
install_deb
[ "$(ls "$dir")" = "warnmsg.dat" ] || fail "a sample was added beside warnmsg.dat: $(ls "$dir")"
dpkg -P statwarden > /dev/null
[ "$(cat "$dir/warnmsg.dat")" = "$(printf '1mine\r')" ] || fail "purge changed warnmsg.dat"
rm -rf "$dir"
install_deb
dpkg -P statwarden > /dev/null
[ ! -e "$dir" ] || fail "purge left $dir: $(ls -A "$dir")"
echo "package test: all checks passed"
INSIDE
# What the machine holds of the package: its state in dpkg's database, its
# user and group, and /var/lib/statwarden with every file's contents.
machine() {
  dpkg-query -W -f='${Status} ${Version}\n' statwarden 2>&1 || true
  getent passwd statwarden sysop planter || true
  getent group statwarden sysop planter bbs || true
  if [ -e /var/lib/statwarden ]; then
    ls -laR --time-style=full-iso /var/lib/statwarden
    find /var/lib/statwarden -type f -exec sha256sum {} + | sort
  fi
  find /etc/systemd/system -name 'statwarden*' 2> /dev/null | sort
}
before=$(machine)
rc=0
unshare --mount --propagation private bash "$work/inside.sh" "$work" "$deb" "$work/bin/wardgen" "$ROOT/share/WARNMSG.DAT" || rc=$?
after=$(machine)
if [ "$before" != "$after" ]; then
  echo "FAIL: the machine's statwarden changed:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi
[ -z "$(dpkg-query -W statwarden 2> /dev/null)" ] || echo "package test: the installed statwarden, its user, group and files are as before"
exit "$rc"
