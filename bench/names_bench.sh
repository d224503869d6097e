#!/bin/sh
# Times checker runs that each send W warnings into a game directory that
# already holds 20,000 other files (the mail files of other players), once
# with a directory watch (inotify) and once with timestamps alone
# (STATWARDEN_NO_INOTIFY=1, as on NFS, SMB, FUSE, 9p or with a full watch
# table), and prints both times, their ratio and the time per warning. Run
# on purpose (ctest -L bench), never as part of the test command: it
# measures the machine as much as the program.
#
#   bench/names_bench.sh BUILD_DIR [WARNINGS] [FILES] [RUNS]
#
# WARNINGS is a list ("300 600 1200" by default: the time per warning
# should stay flat), FILES the other files (20000), RUNS the runs of each
# case whose median is taken (3). Each run is a fresh installation, logging
# and news off, so what is timed is the warnings: a lock, a lookup and an
# append of a new mail file for each.
set -eu

build=${1:?usage: names_bench.sh BUILD_DIR [WARNINGS] [FILES] [RUNS]}
warnings=${2:-"300 600 1200"}
files=${3:-20000}
runs=${4:-3}
build=$(cd "$build" && pwd)
for tool in statwrd wardgen; do
  [ -x "$build/$tool" ] || { echo "names_bench: no $build/$tool; build first" >&2; exit 2; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/warden-names-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
echo "names_bench: $(uname -sr), scratch on $(df -T "$scratch" | awk 'NR == 2 { print $2 }'), $files other files"

# A fresh installation in $1 whose run sends $2 warnings; prints nothing.
install() {
  dir=$1 count=$2
  mkdir -p "$dir/prog" "$dir/game"
  "$build/wardgen" settings "$dir/prog/STATWRD.DAT" --game-dir "$dir/game/" \
    --program-dir "$dir/prog/" --threshold -1
  printf '1Your hit points were |OH and are now |CH.\r\n' > "$dir/prog/WARNMSG.DAT"
  "$build/wardgen" random-players "$dir/game/PLAYER.DAT" "$count" 100
  # The other players' mail, numbered past every record of this run.
  (cd "$dir/game" && seq -f 'mail%.0f.dat' 100000 $((100000 + files - 1)) | xargs touch)
}

# One timed run: prints its wall seconds.
run_once() {
  dir=$1 count=$2 mode=$3
  install "$dir" "$count"
  start=$(date +%s.%N)
  if [ "$mode" = timestamps ]; then
    STATWARDEN_NO_INOTIFY=1 STATWARDEN_DIR="$dir/prog/" "$build/statwrd" > "$dir/out" 2> "$dir/err"
  else
    STATWARDEN_NO_INOTIFY=0 STATWARDEN_DIR="$dir/prog/" "$build/statwrd" > "$dir/out" 2> "$dir/err"
  fi
  end=$(date +%s.%N)
  made=$(sed -n 's/.*Total Violations: *\([0-9]*\).*/\1/p' "$dir/out")
  [ "$made" = "$count" ] || { echo "names_bench: $made warnings, not $count" >&2; cat "$dir/err" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
  rm -rf "$dir"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%9s | %9s %9s | %6s | %12s %12s\n' warnings inotify timestamps ratio "ms/warning" "(timestamps)"
for count in $warnings; do
  for mode in inotify timestamps; do
    i=0 times=""
    while [ "$i" -lt "$runs" ]; do
      i=$((i + 1))
      times="$times$(run_once "$scratch/$count-$mode-$i" "$count" "$mode")
"
    done
    printf '%s' "$times" | median > "$scratch/$mode"
  done
  awk -v n="$count" -v a="$(cat "$scratch/inotify")" -v b="$(cat "$scratch/timestamps")" 'BEGIN {
    printf "%9d | %9.3f %9.3f | %6.2f | %12.3f %12.3f\n", n, a, b, (a > 0 ? b / a : 0), 1000 * a / n, 1000 * b / n
  }'
done
