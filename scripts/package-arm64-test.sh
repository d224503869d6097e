#!/usr/bin/env bash
# The arm64 package as a Raspberry Pi sysop gets it: cross-built and checked
# by lintian (scripts/package.sh arm64), of architecture arm64, its
# programs aarch64 programs that run, under qemu-user, on a demo game.
#
#   scripts/package-arm64-test.sh        # builds out/statwarden_VERSION_arm64.deb
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
unset STATWARDEN_DIR
need_packages qemu-user file
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

deb=$(bash "$ROOT/scripts/package.sh" arm64 "$ROOT/out" | tail -1)
[ -f "$deb" ] || fail "no package was built"
work=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-arm64.XXXXXX")
trap 'rm -rf "$work"' EXIT

step "the package's architecture and contents"
[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "$deb is of architecture $(dpkg-deb -f "$deb" Architecture)"
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/statwrd usr/bin/ward-cfg usr/share/man/man1/statwrd.1.gz usr/share/doc/statwarden/README.md; do
  [ -f "$work/root/$f" ] || fail "$f is not in the package"
done
[ -n "$(find "$work/root" -name statwarden.timer)" ] || fail "no statwarden.timer in the package"

step "its programs are aarch64 programs that run under qemu"
for program in statwrd ward-cfg; do
  kind=$(file -b "$work/root/usr/bin/$program")
  [[ $kind == *"ARM aarch64"* ]] || fail "$program is not an aarch64 program: $kind"
  out=$(qemu-aarch64 "$work/root/usr/bin/$program" --version) || fail "$program --version under qemu failed"
  [ "$out" = "$program 1.5" ] || fail "$program --version says '$out'"
done
qemu-aarch64 "$work/root/usr/bin/statwrd" --help | grep -qx "  /usr/share/doc/statwarden/README.md" ||
  fail "statwrd --help does not name the installed README"

step "the packaged programs on a demo game (settings by ward-cfg scripted, then a run)"
[ -x "$ROOT/build/wardgen" ] || build_project build -- --target wardgen
inst=$work/inst game=$work/game
mkdir "$inst" "$game"
cp "$ROOT/share/WARNMSG.DAT" "$inst/"
printf 'Ann||1|70|70|10|10|1|0|15|3|0\n' | "$ROOT/build/wardgen" players "$game/PLAYER.DAT"
keys="11$(printf '\b%.0s' 1 2 3 4 5 6 7 8)$game/\rqQ"
printf "$keys" | STATWARDEN_DIR=$inst qemu-aarch64 "$work/root/usr/bin/ward-cfg" > "$work/cfg.out" 2>&1 ||
  { cat "$work/cfg.out"; fail "ward-cfg under qemu failed"; }
STATWARDEN_DIR=$inst qemu-aarch64 "$work/root/usr/bin/statwrd" > "$work/run.out" 2>&1 ||
  { cat "$work/run.out"; fail "statwrd under qemu failed"; }
grep -q "Total Violations:   1" "$work/run.out" || { cat "$work/run.out"; fail "statwrd found no violation"; }
grep -q "maximum hit points were .*70" "$game/MAIL0.DAT" || fail "no warning was mailed"
echo "arm64 package test: all checks passed ($deb)"
