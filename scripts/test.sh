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
