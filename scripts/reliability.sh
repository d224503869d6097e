#!/usr/bin/env bash
# The long runs that show nothing is lost: every file operation failed in
# turn, SIGKILL at every call and at random moments, a full disk, many
# programs at once, the game beside one long walk, closed standard
# descriptors, a console that fails, ending signals at random moments, and
# bounded fuzzing. Installs what they need first.
#   bash scripts/reliability.sh [inject|crash|diskfull|contention|long_walk|descriptors|output|signals|fuzz]...
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages cmake g++ ninja-build libgtest-dev googletest strace stress-ng python3
build_project build >/dev/null
B="$ROOT/build"
F="$ROOT/tests/faults"
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=(inject crash diskfull contention long_walk descriptors output signals fuzz)
status=0
for r in "${runs[@]}"; do
  case "$r" in
    inject) python3 "$F/inject.py" "$B" --jobs 8 || status=1 ;;
    crash) python3 "$F/crash.py" "$B" --runs 300 --players 20000 || status=1 ;;
    diskfull) python3 "$F/diskfull.py" "$B" || status=1 ;;
    contention) python3 "$F/contention.py" "$B" --seconds 30 || status=1 ;;
    long_walk) python3 "$F/long_walk.py" "$B" --players 20000 --trials 3 || status=1 ;;
    descriptors) python3 "$F/descriptors.py" "$B" || status=1 ;;
    output) python3 "$F/output.py" "$B" || status=1 ;;
    signals) python3 "$F/signals.py" "$B" --runs 300 --players 20000 || status=1 ;;
    fuzz) bash "$ROOT/fuzz/run.sh" 120 || status=1 ;;
    *) echo "unknown run: $r" >&2; exit 2 ;;
  esac
done
exit $status
