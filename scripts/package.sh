#!/usr/bin/env bash
# Builds the Debian package from a clean checkout of HEAD (uncommitted
# changes are not in it; outside git, from the tree less its build
# directories) and checks it with lintian: no error, no warning.
# The package's build runs the tests (DEB_BUILD_OPTIONS=nocheck leaves
# them out).
#
#   scripts/package.sh [OUT_DIR]      # default out/; prints the .deb's path last
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
need_packages dpkg-dev debhelper lintian git cmake ninja-build libgtest-dev python3 strace tmux

out=$(mkdir -p "${1:-$ROOT/out}" && cd "${1:-$ROOT/out}" && pwd)
version=$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Version)
in_git=yes
git -C "$ROOT" rev-parse --git-dir > /dev/null 2>&1 || in_git=""
if [ -n "$in_git" ] && [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  echo "package.sh: note: uncommitted changes are not in the package (it is built from HEAD)" >&2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/statwarden-$version
mkdir "$src"
if [ -n "$in_git" ]; then
  git -C "$ROOT" archive HEAD | tar -x -C "$src"
else
  # A tree that is not a git checkout: its files less the build outputs.
  tar -C "$ROOT" --exclude='./build*' --exclude=./out -c . | tar -x -C "$src"
fi
(cd "$src" && DEB_BUILD_OPTIONS="parallel=${PACKAGE_JOBS:-6} ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -us -uc -b > "$work/build.log" 2>&1) || {
  tail -80 "$work/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed (the whole log was $work/build.log)" >&2
  exit 1
}
deb=$(ls "$work"/statwarden_"$version"_*.deb)
cp "$deb" "$out/"
cp "$work/build.log" "$out/statwarden_$version.build.log"
deb=$out/${deb##*/}
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$deb"
echo "$deb"
