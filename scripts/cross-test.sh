#!/usr/bin/env bash
# Cross-builds everything for another architecture with Debian's cross
# compiler and runs the whole test suite (less the benchmarks) under
# qemu-user. The tests that start the built programs start them through the
# emulator the build names.
#
#   scripts/cross-test.sh aarch64 [ctest arguments]
#   scripts/cross-test.sh windows [ctest arguments]  (scripts/cross-test-windows.sh)
#
# Builds in build-ARCH/, with a GoogleTest for the target built there from
# Debian's sources (/usr/src/googletest).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
unset STATWARDEN_DIR  # the tests make their own installations

arch=${1:?usage: cross-test.sh aarch64|windows [ctest arguments]}
shift

# --- windows: mingw-w64 and Wine, in a script of its own.
if [ "$arch" = windows ]; then
  exec bash "$ROOT/scripts/cross-test-windows.sh" "$@"
fi
# --- end of windows
case $arch in
  aarch64) triplet=aarch64-linux-gnu ;;
  *) echo "cross-test.sh: unknown architecture '$arch' (known: aarch64, windows)" >&2; exit 2 ;;
esac
need_packages "g++-$triplet" qemu-user googletest cmake ninja-build file

build=$ROOT/build-$arch
cross_build "$triplet" "$build"
file "$build/statwrd" | grep -q "ARM aarch64" || { echo "cross-test.sh: $build/statwrd is not an $arch program" >&2; exit 1; }
cd "$build"
ctest --output-on-failure -LE bench -j"${CROSS_TEST_JOBS:-$(machine_jobs)}" "$@"
