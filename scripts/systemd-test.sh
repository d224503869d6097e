#!/usr/bin/env bash
# The nightly job under a real systemd: a Debian root made by debootstrap is
# booted with systemd as PID 1 in a container (systemd-nspawn --boot), the
# package is installed there with dpkg -i, and the job is run by systemd as
# a sysop runs it (tests/install/systemd_job.sh, the steps inside).
#
#   scripts/systemd-test.sh [BUILD_DIR]     # BUILD_DIR holds wardgen (default build/)
#   PACKAGE_DEB=out/statwarden_1.5_amd64.deb scripts/systemd-test.sh    # a package built before
#
# Without PACKAGE_DEB the package is built from HEAD without its tests
# (scripts/package.sh with nocheck: the package test runs them). The root
# is this machine's release, minimal, and kept between runs in
# build-systemd/root (SYSTEMD_TEST_CACHE names another directory); it is
# made again when the packages asked of debootstrap change. The container
# boots it with a throw-away overlay (--volatile=overlay), so the kept root
# is never changed by a run. Needs root.
#
# Exit 77 with one line "SKIPPED: ..." where this machine cannot boot it:
# not root, no systemd-nspawn or debootstrap, the archive out of reach, or
# a container in which systemd does not come up.
set -euo pipefail
unset STATWARDEN_DIR
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$ROOT/build}" && pwd)
say() { echo "systemd-test.sh: $*" >&2; }
skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$build/wardgen" ] || { say "no $build/wardgen; build the project first"; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "it needs root to boot a container"
for tool in systemd-nspawn debootstrap nsenter; do
  command -v "$tool" > /dev/null || skip "no $tool (packages systemd-container, debootstrap)"
done

cache=$(mkdir -p "${SYSTEMD_TEST_CACHE:-$ROOT/build-systemd}" && cd "${SYSTEMD_TEST_CACHE:-$ROOT/build-systemd}" && pwd)
work=$(mktemp -d /tmp/statwarden-systemd.XXXXXX)
ns_pid=""
machine=statwarden-test-$$
# nspawn keeps its locks and mount propagation in /run/systemd/nspawn; what
# it makes there for this run goes again.
had_nspawn_run=""
[ ! -e /run/systemd/nspawn ] || had_nspawn_run=yes
# Stops the container (poweroff, then SIGTERM twice as nspawn asks, then
# SIGKILL) and removes what nspawn leaves in /run for it.
stop_container() {
  [ -n "$ns_pid" ] || return 0
  if kill -0 "$ns_pid" 2> /dev/null; then
    in_ct systemctl poweroff > /dev/null 2>&1 || true
    for _ in $(seq 300); do kill -0 "$ns_pid" 2> /dev/null || break; sleep 0.1; done
    for signal in TERM TERM KILL; do
      kill -0 "$ns_pid" 2> /dev/null || break
      kill -"$signal" "$ns_pid" 2> /dev/null || true
      for _ in $(seq 100); do kill -0 "$ns_pid" 2> /dev/null || break; sleep 0.1; done
    done
  fi
  wait "$ns_pid" 2> /dev/null || true
  ns_pid=""
  rmdir "/run/systemd/nspawn/propagate/$machine" 2> /dev/null || true
  if [ -z "$had_nspawn_run" ]; then
    rmdir /run/systemd/nspawn/propagate /run/systemd/nspawn/locks /run/systemd/nspawn 2> /dev/null || true
  fi
}
trap 'stop_container; rm -rf "$work"' EXIT

# The root, made once. What the package needs (adduser, libstdc++6) is in
# it, so dpkg -i needs no network inside, and man-db for the units'
# Documentation= that systemd-analyze verify checks.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || skip "no release code name in /etc/os-release for debootstrap"
include=systemd,systemd-sysv,dbus,adduser,libstdc++6,man-db
stamp="$suite minbase $include"
root=$cache/root
if [ "$(cat "$cache/root.stamp" 2> /dev/null)" != "$stamp" ]; then
  say "making the $suite root with debootstrap in $root (about 30 s, once)"
  rm -rf "$root" "$root.new" "$cache/root.stamp"
  start=$SECONDS
  if ! debootstrap --variant=minbase --include="$include" "$suite" "$root.new" > "$cache/debootstrap.log" 2>&1; then
    rm -rf "$root.new"
    skip "debootstrap of $suite failed (log: $cache/debootstrap.log)"
  fi
  rm -f "$root.new"/var/cache/apt/archives/*.deb
  mv "$root.new" "$root"
  echo "$stamp" > "$cache/root.stamp"
  say "root made in $((SECONDS - start)) s"
else
  say "using the root kept in $root"
fi

if [ -n "${PACKAGE_DEB:-}" ]; then
  cp "$PACKAGE_DEB" "$work/statwarden.deb"
else
  say "building the package from HEAD without its tests"
  mkdir "$work/out"
  deb=$(DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" bash "$ROOT/scripts/package.sh" "$work/out" | tail -1)
  cp "$deb" "$work/statwarden.deb"
fi
cp "$build/wardgen" "$ROOT/tests/install/systemd_job.sh" "$ROOT/tests/install/systemd_probe.sh" "$work/"
chmod -R a+rX "$work"

# The container gets a network of its own (a loopback device only), its
# systemd the unified cgroup hierarchy and the bpf() call with CAP_BPF
# (the IP and device filters are BPF programs on cgroups: without them
# systemd runs the unit with no IP filter, and says so only at debug
# level), and /test: what the steps inside use, read-only.
say "booting $root with systemd-nspawn"
start=$(date +%s%N)
SYSTEMD_NSPAWN_UNIFIED_HIERARCHY=1 systemd-nspawn --quiet --boot --volatile=overlay --register=no --keep-unit \
  --private-network --system-call-filter=bpf --capability=CAP_BPF --machine="$machine" --directory="$root" --bind-ro="$work:/test" < /dev/null > "$work/console.log" 2>&1 &
ns_pid=$!
leader=""
in_ct() {
  nsenter --target "$leader" --mount --uts --ipc --net --pid --cgroup -- \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
state=""
for _ in $(seq 600); do
  kill -0 "$ns_pid" 2> /dev/null || break
  # The container's PID 1 is the child of nspawn that runs systemd (a child
  # seen earlier may be one of nspawn's own on the way).
  leader=""
  for child in $(pgrep -P "$ns_pid" || true); do
    [ "$(cat "/proc/$child/comm" 2> /dev/null)" = systemd ] && leader=$child
  done
  if [ -n "$leader" ]; then
    state=$(in_ct systemctl is-system-running 2> /dev/null || true)
    case $state in running | degraded) break ;; esac
  fi
  sleep 0.1
done
case $state in
  running | degraded) ;;
  *)
    cp "$work/console.log" "$cache/console.log"
    skip "systemd did not come up in a container here (state '${state:-none}' after 60 s; its console: $cache/console.log)"
    ;;
esac
say "systemd is up in the container ($state) in $((($(date +%s%N) - start) / 1000000)) ms"
if [ "$state" = degraded ]; then in_ct systemctl --failed --no-legend >&2 || true; fi

rc=0
in_ct bash /test/systemd_job.sh || rc=$?
if [ "$rc" != 0 ]; then
  say "the steps in the container failed (exit $rc); the journal of the job:"
  in_ct journalctl --no-pager -o short-monotonic -u statwarden.service >&2 || true
fi
stop_container
[ "$rc" = 0 ] && echo "systemd test: all checks passed"
exit "$rc"
