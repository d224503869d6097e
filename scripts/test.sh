#!/usr/bin/env bash
# Builds everything and runs every test (unit, end to end, real terminal,
# DOSBox peer). Installs what a fresh Debian machine lacks first.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages cmake g++ ninja-build libgtest-dev googletest tmux dosbox bsdutils util-linux strace python3
build_project build
cd "$ROOT/build"
ctest --output-on-failure -LE bench -j2 "$@"

# --- windows: statwrd.exe and ward-cfg.exe cross-built with mingw-w64 and
# the suite run under Wine, headless (scripts/cross-test.sh windows).
# Skipped only when mingw-w64 or Wine cannot be installed; a failure fails
# the command.
need_packages mingw-w64 wine wine64 || true
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  bash "$ROOT/scripts/cross-test.sh" windows "$@"
else
  echo "SKIPPED: the Windows run (mingw-w64 or wine could not be installed)"
fi
