#!/usr/bin/env bash
# Builds everything and runs every test (unit, end to end, real terminal,
# DOSBox peer); then the unit and in-process tests again, built with
# AddressSanitizer and UndefinedBehaviorSanitizer; the format of the lines
# changed since the format was adopted; the Debian package's test; the
# whole suite again for aarch64 under qemu-user; and the Windows build with
# its suite under Wine. Installs what a fresh Debian machine lacks first.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
# A STATWARDEN_DIR of the caller's must not send the tests to a real installation.
unset STATWARDEN_DIR
need_packages cmake g++ clang clang-format ninja-build libgtest-dev googletest tmux dosbox bsdutils util-linux strace python3
build_project build -DWARDEN_WERROR=ON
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

# --- The Debian package: built from HEAD with its tests, lintian, then
# installed, used by a group member, upgraded and removed in a throw-away
# mount namespace (scripts/package-test.sh, needs root). Skipped only when
# the tools cannot be installed or there is no root; a failure fails the
# command.
need_packages dpkg-dev debhelper lintian man-db util-linux || true
as_root=""
[ "$(id -u)" -ne 0 ] && sudo -n true 2>/dev/null && as_root=sudo
if ! command -v dpkg-buildpackage >/dev/null || ! command -v dh >/dev/null || ! command -v lintian >/dev/null; then
  echo "SKIPPED: the package test (dpkg-dev, debhelper or lintian could not be installed)"
elif [ "$(id -u)" -ne 0 ] && [ -z "$as_root" ]; then
  echo "SKIPPED: the package test (it needs root or sudo for dpkg -i and its mounts)"
else
  $as_root bash "$ROOT/scripts/package-test.sh" "$ROOT/build"
fi

# --- aarch64: the whole suite again, cross-built with Debian's cross
# compiler and run under qemu-user (scripts/cross-test.sh). Skipped only
# when the cross tools cannot be installed; a failure fails the command.
need_packages g++-aarch64-linux-gnu qemu-user || true
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
  bash "$ROOT/scripts/cross-test.sh" aarch64 "$@"
else
  echo "SKIPPED: the aarch64 run (g++-aarch64-linux-gnu or qemu-user could not be installed)"
fi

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
