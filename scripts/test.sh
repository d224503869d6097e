#!/usr/bin/env bash
# Builds everything and runs every test (unit, end to end, real terminal,
# DOSBox peer); then the unit and in-process tests again, built with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the format of the
# lines changed since the format was adopted. Installs what a fresh Debian
# machine lacks first.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages cmake g++ clang clang-format ninja-build libgtest-dev googletest tmux dosbox bsdutils util-linux strace python3
build_project build
(cd "$ROOT/build" && ctest --output-on-failure -LE bench -j2 "$@")

# Only the test binary (and the two programs it runs) in the sanitized
# build, with clang, so that the tree is also held to clang's warnings. The
# first finding ends the run with a failure.
echo "== the tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build_sanitized build-sanitize
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$ROOT/build-sanitize/statwarden_tests" --gtest_brief=1

echo "== the format of the changed lines (scripts/lint.sh runs clang-tidy too)"
bash "$ROOT/scripts/lint.sh" --format-only
