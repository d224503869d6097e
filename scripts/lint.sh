#!/usr/bin/env bash
# The style and static checks; fails when either finds something.
#  - clang-format (.clang-format) on every line of C++ changed since the
#    format was adopted: the older hand-aligned tables stay as written.
#  - clang-tidy (.clang-tidy) on every source file of the build.
# Usage: scripts/lint.sh [--fix | --format-only]
#   --fix          formats those lines in place (and runs no clang-tidy)
#   --format-only  only the format check: a fraction of a second, so the
#                  test command runs it
# The whole run takes about a minute: clang-tidy compiles every file again
# (five CPU-minutes), more than all the tests, so CI runs it after the
# tests (.ci/run) instead of the test command.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages clang-format clang-tidy git
cd "$ROOT"
fix=0 tidy=1
case "${1:-}" in
  --fix) fix=1 tidy=0 ;;
  --format-only) tidy=0 ;;
  "") ;;
  *) echo "usage: scripts/lint.sh [--fix | --format-only]" >&2; exit 2 ;;
esac
status=0

echo "== clang-format"
base=$(git log --diff-filter=A --format=%H -1 -- .clang-format 2>/dev/null || true)
if [ -z "$base" ]; then
  # A source tree without its history (an unpacked release): there are no
  # changed lines to hold to the format.
  echo "lint: no git history of .clang-format here; the format is not checked" >&2
else
  changes=$(git diff -U0 --no-color "$base" -- '*.cc' '*.h')
  if [ "$fix" = 1 ]; then
    printf '%s\n' "$changes" | clang-format-diff-14 -p1 -i
  else
    wrong=$(printf '%s\n' "$changes" | clang-format-diff-14 -p1)
    if [ -n "$wrong" ]; then
      printf '%s\n' "$wrong"
      echo "lint: the lines above are not formatted as .clang-format says (scripts/lint.sh --fix)" >&2
      status=1
    fi
  fi
fi

[ "$tidy" = 1 ] || exit $status
echo "== clang-tidy"
# The compile commands of the project's own build.
[ -f build/compile_commands.json ] || build_project build
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! run-clang-tidy-14 -p build -j "${LINT_JOBS:-$(machine_jobs)}" -quiet "^$ROOT/" >"$log" 2>&1; then
  grep -E "(warning|error):" "$log" | grep -v "warnings generated" | sort -u || cat "$log"
  echo "lint: clang-tidy found the above" >&2
  status=1
fi
exit $status
