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

# Configures and builds into $1 (default build/).
build_project() {
  local dir=${1:-build}
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$ROOT/$dir"
}

# Configures $1 with clang, AddressSanitizer and UBSan, and builds the test
# binary and what it runs.
build_sanitized() {
  local dir=$1
  CXX=clang++ cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWARDEN_SANITIZE=ON >/dev/null &&
    cmake --build "$ROOT/$dir" --target statwarden_tests
}
