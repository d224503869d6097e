#!/usr/bin/env bash
# The zip for Windows users: statwrd.exe and ward-cfg.exe (cross-built with
# mingw-w64, static run time), the sample warning template and a short
# README, every text file with CR LF line ends.
#
#   scripts/package-windows.sh [OUTPUT.zip]   (default out/statwarden-windows-x64.zip)
#
# Builds in build-windows/ as scripts/cross-test.sh windows does, without
# running the tests; the programs are stripped of their debug information.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages zip

out=${1:-$ROOT/out/statwarden-windows-x64.zip}
build=$ROOT/build-windows
WARDEN_BUILD_ONLY=1 bash "$ROOT/scripts/cross-test-windows.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/STATWRD"
for exe in statwrd.exe ward-cfg.exe; do
  x86_64-w64-mingw32-strip -o "$stage/STATWRD/$exe" "$build/$exe"
done
# CR LF, as DOS and Notepad have text; the template as the game reads it.
crlf() { sed 's/\r$//; s/$/\r/' "$1" > "$2"; }
# The sample template the Linux install and package ship.
crlf "$ROOT/share/WARNMSG.DAT" "$stage/STATWRD/WARNMSG.DAT"
[ -s "$stage/STATWRD/WARNMSG.DAT" ] || { echo "package-windows.sh: no sample template" >&2; exit 1; }
crlf "$ROOT/packaging/windows/README.txt" "$stage/STATWRD/README.TXT"

mkdir -p "$(dirname "$out")"
rm -f "$out"
# Fixed times and order, so one source gives one zip.
touch -d 1996-01-13T00:00:00 "$stage/STATWRD" "$stage/STATWRD"/*
(cd "$stage" && zip -q -X -D "$out" STATWRD/statwrd.exe STATWRD/ward-cfg.exe STATWRD/WARNMSG.DAT STATWRD/README.TXT)
echo "$out"
