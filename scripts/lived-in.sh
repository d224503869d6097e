#!/usr/bin/env bash
# Runs a command on a lived-in machine made for it, and checks that the
# command left that machine's installation alone: in a mount namespace of
# its own, /etc, /usr and /var are throw-away overlays and /srv an empty
# tmpfs, and tmux keeps its servers' sockets in a scratch directory
# (TMUX_TMPDIR, which the command inherits); there the game lies at /srv/bbs/lord (the README's
# example), the package is installed (its user, group and
# /var/lib/statwarden with a sysop's settings), and two tmux sessions run,
# root's on the default server and one of another user. Before and after
# the command it takes `dpkg -l statwarden`, `ls -la /var/lib/statwarden`
# (with the files' checksums) and `tmux ls` of both servers, and fails when
# they differ. The machine itself is not changed. Needs root.
#
#   scripts/lived-in.sh DEB [COMMAND...]    # default: bash scripts/test.sh
#
# DEB is a package built before (scripts/package.sh prints its path).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
deb=$(realpath "${1:?usage: lived-in.sh DEB [COMMAND...]}")
shift
[ $# -gt 0 ] || set -- bash "$ROOT/scripts/test.sh"
[ "$(id -u)" -eq 0 ] || { echo "lived-in.sh: needs root (the mounts and dpkg -i)" >&2; exit 1; }
work=$(mktemp -d /tmp/statwarden-lived-in.XXXXXX)
trap 'rm -rf "$work"' EXIT

cat > "$work/inside.sh" << 'INSIDE'
set -euo pipefail
work=$1 deb=$2
shift 2
for d in etc usr var; do
  mkdir -p "$work/$d.up" "$work/$d.work"
  mount -t overlay overlay -o "lowerdir=/$d,upperdir=$work/$d.up,workdir=$work/$d.work" "/$d"
done
[ ! -d /run/systemd ] || mount -t tmpfs tmpfs /run/systemd
mount -t tmpfs tmpfs /srv
mkdir -m 700 "$work/tmux"
export TMUX_TMPDIR=$work/tmux
say() { echo "lived-in.sh: $*"; }

say "the game at /srv/bbs/lord, the package installed, a sysop's settings, two tmux sessions"
mkdir -p /srv/bbs/lord
printf 'a game of its own\r\n' > /srv/bbs/lord/PLAYER.DAT
! dpkg-query -W statwarden > /dev/null 2>&1 || dpkg -P statwarden > /dev/null
dpkg -i "$deb" > /dev/null
cp /usr/share/doc/statwarden/WARNMSG.DAT /var/lib/statwarden/mine.txt
chgrp statwarden /var/lib/statwarden/mine.txt
useradd --no-create-home --shell /bin/sh bbsop
chmod 1777 "$work/tmux" && chmod 755 "$work"
tmux new-session -d -s root-session 'sleep 86400'
setpriv --reuid=bbsop --regid=bbsop --init-groups env HOME=/ tmux new-session -d -s bbsop-session 'sleep 86400'
state() {
  dpkg -l statwarden | tail -1
  getent passwd statwarden; getent group statwarden
  ls -la --time-style=full-iso /var/lib/statwarden
  (cd /var/lib/statwarden && sha256sum -- *)
  ls -la --time-style=full-iso /srv/bbs/lord
  tmux ls -F '#{session_name} #{session_created} #{session_windows}'
  setpriv --reuid=bbsop --regid=bbsop --init-groups env HOME=/ tmux ls -F '#{session_name} #{session_created} #{session_windows}'
}
before=$(state)
echo "$before"
say "running: $*"
rc=0
"$@" || rc=$?
after=$(state)
tmux kill-server || true
setpriv --reuid=bbsop --regid=bbsop --init-groups env HOME=/ tmux kill-server || true
if [ "$before" != "$after" ]; then
  say "FAILED: the command changed the lived-in machine:"
  diff <(echo "$before") <(echo "$after") || true
  exit 1
fi
say "the package, its user, group and files, the game and both tmux sessions are as before; the command exited $rc"
exit "$rc"
INSIDE
unshare --mount --propagation private bash "$work/inside.sh" "$work" "$deb" "$@"
