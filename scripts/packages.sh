# As many jobs as this machine has cores, and no more: nproc counts the
# CPUs this process may run on, so under `taskset -c 0,1` it is 2.
machine_jobs() { nproc 2> /dev/null || echo 1; }

# Installs the Debian packages named as arguments that are not installed yet.
# Sourced by the other scripts; needs root (or sudo) only when something is
# missing.
need_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" ||
    { $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"; }
}

# Configures and builds into $1 (default build/); further arguments go to
# the configure (scripts/test.sh adds -DWARDEN_WERROR=ON), then to the build
# after a "--" (targets: --target statwrd).
build_project() {
  local dir=${1:-build}
  shift || true
  local configure=() build=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do configure+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  build=("$@")
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null &&
    cmake --build "$ROOT/$dir" "${build[@]}"
}

# Configures $1 with clang, AddressSanitizer and UBSan, and builds the test
# binary and what it runs.
build_sanitized() {
  local dir=$1
  CXX=clang++ cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWARDEN_SANITIZE=ON -DWARDEN_WERROR=ON >/dev/null &&
    cmake --build "$ROOT/$dir" --target statwarden_tests
}

# Builds GoogleTest for the target $1 (a triplet with a toolchain file in
# cmake/toolchains/) from Debian's sources into $2/googletest, once;
# further arguments go to its configure.
cross_gtest() {
  local triplet=$1 gtest=$2/googletest
  shift 2
  [ -f "$gtest/.installed" ] && return 0
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchains/$triplet.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" "$@" >/dev/null
  cmake --build "$gtest/build"
  cmake --install "$gtest/build" >/dev/null
  touch "$gtest/.installed"
}

# Cross-builds the project into $2 for the target $1 (a triplet with a
# toolchain file in cmake/toolchains/), with a GoogleTest for the target
# built there once from Debian's sources; further arguments go to
# GoogleTest's configure.
cross_build() {
  local triplet=$1 build=$2
  shift 2
  local toolchain=$ROOT/cmake/toolchains/$triplet.cmake
  local gtest=$build/googletest
  cross_gtest "$triplet" "$build" "$@"
  # A toolchain file changed since the build directory was configured: its
  # flags (the *_INIT ones) are read only by a first configure.
  if [ -f "$build/CMakeCache.txt" ] && [ "$toolchain" -nt "$build/CMakeCache.txt" ]; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWARDEN_WERROR=ON "-DCMAKE_FIND_ROOT_PATH=/usr/$triplet;$gtest" >/dev/null
  cmake --build "$build" -j"${CROSS_JOBS:-$(machine_jobs)}"
}
