#!/usr/bin/env bash
# Builds the Debian package from a clean checkout of HEAD (uncommitted
# changes are not in it; outside git, from the tree less its build
# directories) and checks it with lintian: no error, no warning.
#
#   scripts/package.sh [ARCH] [OUT_DIR]   # ARCH amd64 (this machine's, the default) or arm64;
#                                         # OUT_DIR default out/; prints the .deb's path last
#
# The native package's build runs the tests (DEB_BUILD_OPTIONS=nocheck
# leaves them out). The arm64 package is cross-built with the toolchain of
# the aarch64 tests (cmake/toolchains/aarch64-linux-gnu.cmake, a GoogleTest
# for the target built once in build-aarch64/googletest) and runs no tests:
# scripts/cross-test.sh aarch64 runs them under qemu, and the test command
# checks the package's programs there (scripts/package-arm64-test.sh).
#
# Each step is said as it starts; the build's whole log is kept beside the
# package, and on a failure in the log directory that the message names.
# The package of an earlier run is removed from OUT_DIR first, and the new
# one is put there only once lintian passed it: after a failure OUT_DIR
# holds no package that could be taken for this build's.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/packages.sh"
say() { echo "package.sh: $*" >&2; }

host_arch=$(dpkg --print-architecture)
arch=$host_arch
# A first argument that is a plain word and no directory names the architecture.
if [ $# -gt 0 ] && [[ $1 =~ ^[a-z0-9]+$ ]] && [ ! -d "$1" ]; then
  arch=$1
  shift
fi
case $arch in
  amd64 | arm64) ;;
  *) say "unknown architecture '$arch' (known: amd64, arm64)"; exit 2 ;;
esac
out_arg=${1:-$ROOT/out}

say "checking the packaging tools"
need_packages dpkg-dev debhelper lintian git cmake ninja-build libgtest-dev python3 strace tmux
cross=""
if [ "$arch" != "$host_arch" ]; then
  case $arch in
    arm64) triplet=aarch64-linux-gnu ;;
    *) say "no cross toolchain for $arch on $host_arch (known: arm64)"; exit 2 ;;
  esac
  need_packages "g++-$triplet" qemu-user googletest
  say "building GoogleTest for $triplet once, in build-aarch64/ (the aarch64 tests' build directory)"
  cross_gtest "$triplet" "$ROOT/build-aarch64" > /dev/null
  cross=$ROOT/build-aarch64/googletest
fi

out=$(mkdir -p "$out_arg" && cd "$out_arg" && pwd)
version=$(dpkg-parsechangelog -l "$ROOT/debian/changelog" -S Version)
in_git=yes
git -C "$ROOT" rev-parse --git-dir > /dev/null 2>&1 || in_git=""
if [ -n "$in_git" ] && [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes are not in the package (it is built from HEAD)"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-package.XXXXXX")
log=$out/statwarden_${version}_$arch.build.log
for old in "$out"/statwarden_*_"$arch".deb; do
  [ -e "$old" ] || continue
  say "removing the earlier package $old"
  rm -f "$old"
done
rm -f "$log"
# The scratch tree goes; the log is kept in $out whatever the end.
trap 'rm -rf "$work"' EXIT
src=$work/statwarden-$version
mkdir "$src"
if [ -n "$in_git" ]; then
  say "exporting HEAD ($(git -C "$ROOT" rev-parse --short HEAD)) to $src"
  git -C "$ROOT" archive HEAD | tar -x -C "$src"
else
  say "copying the tree (not a git checkout) less its build outputs to $src"
  tar -C "$ROOT" --exclude='./build*' --exclude=./out -c . | tar -x -C "$src"
fi

# The build and its test run take as many jobs as the machine has cores.
options="parallel=${PACKAGE_JOBS:-$(machine_jobs)} ${DEB_BUILD_OPTIONS:-}"
build=(dpkg-buildpackage -us -uc -b)
if [ -n "$cross" ]; then
  # The target's GoogleTest is not a Debian package of that architecture:
  # the build dependencies are not checked (-d); the tests run elsewhere.
  build+=(-a"$arch" -d)
  options="$options nocheck"
  export DEB_BUILD_PROFILES="cross nocheck" WARDEN_CROSS_GTEST=$cross
  say "cross-building the $arch package with $triplet-g++ (about a minute); log: $log"
else
  case " $options " in
    *" nocheck "*) say "building the package without its tests (nocheck); log: $log" ;;
    *) say "building the package and running its tests (about two minutes); log: $log" ;;
  esac
fi
if ! (cd "$src" && DEB_BUILD_OPTIONS="$options" "${build[@]}" > "$log" 2>&1); then
  tail -80 "$log" >&2
  say "dpkg-buildpackage failed; the last 80 lines are above, the whole log is $log"
  exit 1
fi
deb=$(ls "$work"/statwarden_"$version"_"$arch".deb)
say "checking ${deb##*/} with lintian (pedantic; an error or a warning fails)"
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$deb" >&2 ||
  { say "lintian found the errors or warnings above in ${deb##*/}; no package was put in $out"; exit 1; }
cp "$deb" "$out/"
deb=$out/${deb##*/}
say "built $deb"
echo "$deb"
