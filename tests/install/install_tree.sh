#!/usr/bin/env bash
# `cmake --install` into a scratch prefix lays out exactly the programs, the
# manual pages, the README, the sample template and the logrotate example,
# and the installed programs work from there with STATWARDEN_DIR.
#
#   install_tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: install_tree.sh BUILD_DIR SOURCE_DIR}
src=${2:?usage: install_tree.sh BUILD_DIR SOURCE_DIR}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" > "$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install failed"; }
expected="usr/bin/statwrd
usr/bin/ward-cfg
usr/share/doc/statwarden/README.md
usr/share/doc/statwarden/WARNMSG.DAT
usr/share/doc/statwarden/logrotate.example
usr/share/man/man1/statwrd.1
usr/share/man/man1/ward-cfg.1
usr/share/statwarden/WARNMSG.DAT"
found=$(cd "$scratch" && find usr -type f | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "installed tree:
$found
expected:
$expected"
for f in bin/statwrd bin/ward-cfg; do [ -x "$scratch/usr/$f" ] || fail "$f is not executable"; done
cmp -s "$src/share/WARNMSG.DAT" "$scratch/usr/share/statwarden/WARNMSG.DAT" || fail "the sample template changed on the way"
# The sample keeps its CR LF line ends: the checker reads DOS text.
[ "$(head -c 200 "$scratch/usr/share/statwarden/WARNMSG.DAT" | tr -cd '\r' | wc -c)" -gt 0 ] \
  || fail "the sample template has no CR LF line ends"

# The installed programs, on an installation elsewhere.
mkdir "$scratch/sw"
cp "$scratch/usr/share/statwarden/WARNMSG.DAT" "$scratch/sw/"
printf 'Q' | STATWARDEN_DIR="$scratch/sw" ${WARDEN_EMULATOR:-} "$scratch/usr/bin/ward-cfg" > "$scratch/out" 2>&1 \
  || { cat "$scratch/out"; fail "the installed ward-cfg failed"; }
[ "$(stat -c %s "$scratch/sw/STATWRD.DAT")" = 4796 ] || fail "ward-cfg made no STATWRD.DAT in STATWARDEN_DIR"
[ "$(cd "$scratch/usr/bin" && ls)" = "statwrd
ward-cfg" ] || fail "something was written beside the installed programs"
echo "install tree: all checks passed"
