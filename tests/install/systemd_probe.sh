#!/bin/bash
# Run by systemd in place of statwrd, in the sandbox of statwarden.service
# with the sysop's drop-in (tests/install/systemd_job.sh puts it there):
# tries, as the job could, each thing the sandbox takes away, and prints
# one line "ok: DIRECTIVE: what was seen" for each, or "FAIL: ..." and
# exits 1. The writable directories and the outside namespaces come in
# the environment: GAME, LOGS, OUTSIDE_WRITABLE (directories the job's user
# may write by their modes but that the unit does not list), OUTSIDE_NS (the
# namespaces of PID 1, "mnt:[...] net:[...] ...").
#
# systemd_probe.sh ip: only the IP filter, in a unit whose drop-in lifts
# PrivateNetwork= and RestrictAddressFamilies=, so that IPAddressDeny=
# alone stands between it and a datagram to 127.0.0.1.
set -u
failed=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failed=1; }
if [ "${1:-}" = ip ]; then
  if out=$( (exec 3> /dev/udp/127.0.0.1/9 && echo probe >&3) 2>&1); then
    bad "a datagram to 127.0.0.1 was sent"
  else
    ok "IPAddressDeny=any: ${out##*: }"
  fi
  exit "$failed"
fi
status() { sed -n "s/^$1:[[:space:]]*//p" /proc/self/status; }

# NoNewPrivileges, CapabilityBoundingSet=, AmbientCapabilities=, and the
# system call filter.
[ "$(status NoNewPrivs)" = 1 ] && ok "NoNewPrivileges: NoNewPrivs 1" || bad "NoNewPrivs is $(status NoNewPrivs)"
for cap in CapInh CapPrm CapEff CapBnd CapAmb; do
  [ "$(status $cap)" = 0000000000000000 ] || bad "$cap is $(status $cap)"
done
ok "CapabilityBoundingSet=: no capability in any set"
[ "$(status Seccomp)" = 2 ] && ok "SystemCallFilter: seccomp filter mode, $(status Seccomp_filters) filters" || bad "Seccomp is $(status Seccomp)"
# setpriority is in @resources; raising one's own nice value is allowed to
# every user, so only the filter refuses it (nice then warns and runs the
# command all the same).
out=$(nice -n 5 true 2>&1)
case $out in
  *"cannot set niceness"*) ok "SystemCallFilter=~@resources: $out" ;;
  *) bad "nice -n 5 set the niceness: @resources is allowed" ;;
esac
# personality() to 32 bits is allowed to every user; LockPersonality refuses it.
if out=$(setarch linux32 true 2>&1); then bad "setarch linux32 ran"; else ok "LockPersonality: $out"; fi
# A user namespace is allowed to every user here; RestrictNamespaces refuses it.
if out=$(unshare --user true 2>&1); then bad "unshare --user ran"; else ok "RestrictNamespaces: $out"; fi

# Network: only a loopback device of its own, and no IP socket at all.
devices=$(sed -n 's/^ *\([^:]*\):.*/\1/p' /proc/self/net/dev | tr '\n' ' ')
[ "$devices" = "lo " ] && ok "PrivateNetwork: network devices: $devices" || bad "network devices: $devices"
if out=$( (exec 3<> /dev/tcp/127.0.0.1/9) 2>&1); then bad "a TCP socket opened"; else ok "RestrictAddressFamilies=AF_UNIX: ${out##*: }"; fi

# Namespaces of its own: mounts, network, IPC (PrivateIPC), host name
# (ProtectHostname).
for ns in mnt net ipc uts; do
  mine=$(readlink "/proc/self/ns/$ns")
  case " $OUTSIDE_NS " in
    *" $mine "*) bad "the $ns namespace is PID 1's ($mine)" ;;
    *) ok "namespace $ns of its own: $mine" ;;
  esac
done

# /proc: only its own processes (ProtectProc=invisible), only the process
# directories (ProcSubset=pid).
[ ! -e /proc/1 ] && ok "ProtectProc=invisible: /proc/1 is not there" || bad "/proc/1 is visible"
[ ! -e /proc/meminfo ] && ok "ProcSubset=pid: /proc/meminfo is not there" || bad "/proc/meminfo is visible"
# Devices: the pseudo devices only (PrivateDevices), not even the console.
[ ! -e /dev/console ] && [ -c /dev/null ] && ok "PrivateDevices: /dev holds $(ls /dev | tr '\n' ' ')" || bad "/dev holds $(ls /dev | tr '\n' ' ')"
# A /tmp of its own.
[ -z "$(ls -A /tmp)" ] && ok "PrivateTmp: /tmp is empty" || bad "/tmp holds $(ls -A /tmp | tr '\n' ' ')"

# Files: writable only in the installation and the directories the drop-in
# lists; read-only elsewhere, even where the modes would let the user write
# (ProtectSystem=strict, ProtectHome=read-only).
for dir in /var/lib/statwarden "$GAME" "$LOGS"; do
  if touch "$dir/probe.tmp" 2> /dev/null && rm "$dir/probe.tmp"; then ok "writable: $dir"; else bad "cannot write in $dir"; fi
done
for dir in $OUTSIDE_WRITABLE /etc /usr/local; do
  if out=$(touch "$dir/probe.tmp" 2>&1); then rm -f "$dir/probe.tmp"; bad "wrote in $dir"; else ok "read-only: ${out#touch: }"; fi
done
# Kernel tunables and control groups are read-only (/proc/sys is gone
# with ProcSubset=pid).
[ ! -e /proc/sys ] && ok "ProtectKernelTunables: /proc/sys is not there" || bad "/proc/sys is visible"
for path in /sys /sys/fs/cgroup; do
  opts=$(awk -v p="$path" '$5 == p { print $6 }' /proc/self/mountinfo | tail -1)
  case ,$opts, in
    *,ro,*) ok "read-only mount: $path ($opts)" ;;
    *) bad "$path is mounted $opts" ;;
  esac
done
exit "$failed"
