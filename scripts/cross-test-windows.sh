#!/usr/bin/env bash
# The Windows build: statwrd.exe and ward-cfg.exe cross-built with Debian's
# mingw-w64, and the test suite (less the benchmarks and the tests that need
# POSIX tools) run under Wine, headless, in a private prefix made in the
# build directory. Run as `scripts/cross-test.sh windows [ctest arguments]`.
#
# Wine needs no display for console programs: each test binary is started
# as `wine prog.exe` (scripts/wine-run.sh) with its standard streams the
# caller's pipes or files, DISPLAY unset and WINEDEBUG=-all.
#
# Then the screens (tests/console/console_test.sh): both programs in Wine's
# console window under Xvfb and in a terminal, compared cell for cell with
# what the Linux programs (build/, built here when missing) draw for the
# same files and keys.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages mingw-w64 wine wine64 googletest cmake ninja-build

triplet=x86_64-w64-mingw32
build=$ROOT/build-windows
cross_build "$triplet" "$build" -Dgtest_disable_pthreads=OFF
for exe in statwrd.exe ward-cfg.exe; do
  file "$build/$exe" | grep -q "PE32+ executable (console) x86-64" ||
    { echo "cross-test.sh: $build/$exe is not a 64-bit Windows console program" >&2; exit 1; }
  # Static run time: no DLL beyond the system's own.
  if x86_64-w64-mingw32-objdump -p "$build/$exe" | grep -i "DLL Name" |
      grep -viE "kernel32|msvcrt|user32|advapi32|ws2_32|shell32|ucrtbase|api-ms-win"; then
    echo "cross-test.sh: $exe needs the DLLs above" >&2
    exit 1
  fi
done

# scripts/package-windows.sh wants the programs only.
[ -n "${WARDEN_BUILD_ONLY:-}" ] && exit 0

# One prefix for the whole run, made before the tests start so that
# parallel tests do not race to make it.
export WINEPREFIX=$build/wine-prefix
"$ROOT/scripts/wine-run.sh" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
cd "$build"
# The screens are compared even when a test failed: both results count.
suite=0
ctest --output-on-failure -LE bench -j"${CROSS_TEST_JOBS:-$(machine_jobs)}" "$@" || suite=$?

need_packages tmux xvfb
native=$ROOT/build
if [ ! -x "$native/statwrd" ] || [ ! -x "$native/ward-cfg" ] || [ ! -x "$native/wardgen" ]; then
  [ -f "$native/CMakeCache.txt" ] ||
    cmake -S "$ROOT" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARDEN_WERROR=ON > /dev/null
  cmake --build "$native" --target statwrd ward-cfg wardgen
fi
echo "=== the screens in Wine's console, against Linux's"
status=0
bash "$ROOT/tests/console/console_test.sh" "$native" "$build" || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
exit "$suite"
