#!/usr/bin/env bash
# Builds everything and runs every test, in stages: the native build and
# its tests (unit, end to end, real terminal, DOSBox peer, the pictures);
# the unit and in-process tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the format of the lines changed since the
# format was adopted; the Debian package's test (with the systemd units);
# the package in a Debian booted with systemd as PID 1, its nightly job
# started by that systemd; the arm64 package; the whole suite again for aarch64 under qemu-user; and
# the Windows build with its suite under Wine. Installs what a fresh Debian
# machine lacks first.
#
# Each stage starts with a header line "=== STAGE: ..." and its output is
# shown as it comes; after 30 s without a line, a line says the stage is
# still running, for how long, and the last line it printed. Every stage
# runs as many jobs as the machine has cores (nproc, which follows
# taskset: `taskset -c 0,1 bash scripts/test.sh` runs as a machine of two
# cores would). A failed stage does not stop the others; at the end a
# table gives every stage's result (passed, skipped and why, FAILED) and
# time, and the last line says whether all passed. The exit code is 1 when
# any stage failed. Arguments go to every ctest run.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
# A STATWARDEN_DIR of the caller's must not send the tests to a real installation.
unset STATWARDEN_DIR
CTEST_ARGS=("$@")

names=() results=() times=()
SKIP_NOTE=$(mktemp "${TMPDIR:-/tmp}/statwarden-test-skip.XXXXXX")
trap 'rm -f "$SKIP_NOTE"' EXIT

# Inside a stage: ends it as skipped, with the reason for the table.
skip() {
  echo "SKIPPED: $*"
  echo "$*" > "$SKIP_NOTE"
  exit 77
}

# Copies the stage's output as it comes; after each 30 s without a line,
# says that stage $1 (started at $2 s) is still running and what it printed
# last.
heartbeat() {
  local title=$1 start=$2 line="" last="" rc
  while true; do
    IFS= read -r -t 30 line && rc=0 || rc=$?
    if [ "$rc" = 0 ]; then
      printf '%s\n' "$line"
      [ -n "$line" ] && last=$line
    elif [ "$rc" -gt 128 ]; then
      # A line begun but not ended is shown as it stands.
      [ -n "$line" ] && { printf '%s\n' "$line"; last=$line; }
      echo "... $title: still running, $((SECONDS - start)) s in; last: ${last:0:100}"
    else
      [ -n "$line" ] && printf '%s\n' "$line"
      return 0
    fi
  done
}

# Runs the stage function $2 under the title $1 in a subshell with set -e
# (so its first failing command fails it), and records the result.
stage() {
  local title=$1 body=$2 start=$SECONDS rc
  echo
  echo "=== STAGE: $title"
  : > "$SKIP_NOTE"
  # set -e holds in the subshell only while it is not tested with || or if:
  # its status is taken from the pipeline.
  (set -e; "$body") 2>&1 | heartbeat "$title" "$start"
  rc=${PIPESTATUS[0]}
  names+=("$title")
  times+=("$((SECONDS - start)) s")
  if [ "$rc" = 0 ]; then
    results+=("passed")
  elif [ "$rc" = 77 ]; then
    results+=("skipped: $(cat "$SKIP_NOTE")")
  else
    results+=("FAILED (exit $rc)")
  fi
  echo "=== END: $title: ${results[-1]}, ${times[-1]}"
}

native() {
  need_packages cmake g++ clang clang-format ninja-build libgtest-dev googletest tmux dosbox bsdutils \
    util-linux strace python3
  build_project build -DWARDEN_WERROR=ON
  cd "$ROOT/build"
  ctest --output-on-failure -LE bench -j"$(machine_jobs)" "${CTEST_ARGS[@]}"
}

# Only the test binary (and the two programs it runs) in the sanitized
# build, with clang, so that the tree is also held to clang's warnings. The
# first finding ends the run with a failure.
sanitizers() {
  build_sanitized build-sanitize
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$ROOT/build-sanitize/statwarden_tests" --gtest_brief=1
}

format() {
  bash "$ROOT/scripts/lint.sh" --format-only
}

# Root, or sudo without a password, for dpkg -i and the mounts.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi
}
have_root() {
  [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null
}

# The Debian package built from HEAD with its tests, lintian, then
# installed, used by a group member, run as its systemd service would run
# it, upgraded and removed in a throw-away mount namespace. The package is
# kept in build-package/ with the commit it was built from, for the
# systemd stage.
package() {
  need_packages dpkg-dev debhelper lintian man-db util-linux systemd || true
  for tool in dpkg-buildpackage dh lintian systemd-analyze; do
    command -v "$tool" > /dev/null || skip "$tool could not be installed"
  done
  have_root || skip "it needs root or sudo for dpkg -i and its mounts"
  rm -rf "$ROOT/build-package"
  local deb
  deb=$(bash "$ROOT/scripts/package.sh" "$ROOT/build-package" | tail -1)
  git -C "$ROOT" rev-parse HEAD > "$ROOT/build-package/HEAD" 2> /dev/null || true
  as_root env PACKAGE_DEB="$deb" bash "$ROOT/scripts/package-test.sh" "$ROOT/build"
}

# The package installed in a Debian booted with systemd as PID 1 (a
# container made by debootstrap, kept in build-systemd/) and the nightly
# job run by that systemd: scripts/systemd-test.sh. It takes the package
# stage's package when that was built from HEAD, or builds one.
systemd_boot() {
  need_packages systemd-container debootstrap util-linux dpkg-dev debhelper lintian || true
  have_root || skip "it needs root or sudo to boot a container"
  local deb="" head log rc=0
  head=$(git -C "$ROOT" rev-parse HEAD 2> /dev/null || true)
  if [ -n "$head" ] && [ "$(cat "$ROOT/build-package/HEAD" 2> /dev/null)" = "$head" ]; then
    deb=$(ls "$ROOT"/build-package/statwarden_*_amd64.deb 2> /dev/null | head -1)
  fi
  log=$(mktemp "${TMPDIR:-/tmp}/statwarden-systemd-stage.XXXXXX")
  # (pipefail: the status is the script's, tee's is 0.)
  as_root env ${deb:+PACKAGE_DEB="$deb"} bash "$ROOT/scripts/systemd-test.sh" "$ROOT/build" | tee "$log" || rc=$?
  if [ "$rc" = 77 ]; then sed -n 's/^SKIPPED: //p' "$log" | tail -1 > "$SKIP_NOTE"; fi
  rm -f "$log"
  return "$rc"
}

# The arm64 package, cross-built with the toolchain of the aarch64 run;
# its architecture, and its programs as aarch64 programs under qemu.
package_arm64() {
  need_packages dpkg-dev debhelper lintian "g++-aarch64-linux-gnu" qemu-user file || true
  for tool in dpkg-buildpackage dh lintian aarch64-linux-gnu-g++ qemu-aarch64; do
    command -v "$tool" > /dev/null || skip "$tool could not be installed"
  done
  bash "$ROOT/scripts/package-arm64-test.sh"
}

# The whole suite again, cross-built with Debian's cross compiler and run
# under qemu-user (scripts/cross-test.sh).
aarch64() {
  need_packages g++-aarch64-linux-gnu qemu-user || true
  command -v aarch64-linux-gnu-g++ > /dev/null || skip "g++-aarch64-linux-gnu could not be installed"
  command -v qemu-aarch64 > /dev/null || skip "qemu-user could not be installed"
  bash "$ROOT/scripts/cross-test.sh" aarch64 "${CTEST_ARGS[@]}"
}

# statwrd.exe and ward-cfg.exe cross-built with mingw-w64 and the suite
# run under Wine, headless (scripts/cross-test.sh windows).
windows() {
  need_packages mingw-w64 wine wine64 || true
  command -v x86_64-w64-mingw32-g++-posix > /dev/null || skip "mingw-w64 could not be installed"
  command -v wine > /dev/null || skip "wine could not be installed"
  bash "$ROOT/scripts/cross-test.sh" windows "${CTEST_ARGS[@]}"
}

stage "native build and tests" native
stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer" sanitizers
stage "format of the changed lines" format
stage "Debian package amd64: lintian, install, systemd units, upgrade, purge" package
stage "the nightly job under systemd as PID 1 (a container): sandbox, timer, runs" systemd_boot
stage "Debian package arm64: its programs under qemu" package_arm64
stage "aarch64: the suite under qemu-user" aarch64
stage "Windows: the suite under Wine" windows

echo
echo "=== SUMMARY"
failed=() skipped=0
for i in "${!names[@]}"; do
  printf '  %-70s %7s  %s\n' "${names[$i]}" "${times[$i]}" "${results[$i]}"
  case ${results[$i]} in
    FAILED*) failed+=("${names[$i]}") ;;
    skipped*) skipped=$((skipped + 1)) ;;
  esac
done
if [ ${#failed[@]} -eq 0 ]; then
  if [ "$skipped" = 0 ]; then
    echo "ALL PASSED: all ${#names[@]} stages, in ${SECONDS} s"
  else
    echo "ALL PASSED that ran: $(( ${#names[@]} - skipped )) stages passed, $skipped skipped (why: above), in ${SECONDS} s"
  fi
  exit 0
fi
echo "FAILED: ${#failed[@]} of ${#names[@]} stages: $(IFS=';'; echo "${failed[*]}" | sed 's/;/; /g')"
exit 1
