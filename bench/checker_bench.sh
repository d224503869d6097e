#!/bin/sh
# Times the checker on generated player files and reports wall time and
# peak memory per case. Run on purpose (ctest -L bench), never as part of
# the test command: it takes minutes and measures the machine as much as
# the program.
#
#   bench/checker_bench.sh BUILD_DIR [COUNTS] [PERCENTS] [RUNS]
#
# Each run is a fresh installation: the program directory holds statwrd,
# STATWRD.DAT (logging on, news threshold 0) and WARNMSG.DAT; the game
# directory holds PLAYER.DAT of COUNT records of which PERCENT are over the
# hit point maximum, so every such record is one violation, one new mail
# file and one log entry. Console output goes to a file. A case is run RUNS
# times (3 by default) and the median wall time is shown. Installations
# stay until the end: deleting thousands of files between runs would load
# the next run with the file system's clean-up.
set -eu

build=${1:?usage: checker_bench.sh BUILD_DIR [COUNTS] [PERCENTS] [RUNS]}
counts=${2:-"1000 32767 200000"}
percents=${3:-"0 10"}
runs=${4:-3}
build=$(cd "$build" && pwd)
for tool in statwrd wardgen; do
  [ -x "$build/$tool" ] || { echo "checker_bench: no $build/$tool; build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "checker_bench: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/warden-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
echo "checker_bench: $(uname -sr), scratch on $(df -T "$scratch" | awk 'NR == 2 { print $2 }')"

# One run; prints "wall_seconds peak_rss_kb violations".
run_once() {
  count=$1 percent=$2 case_dir=$3
  prog="$case_dir/prog/" game="$case_dir/game/" logs="$case_dir/logs/"
  mkdir -p "$prog" "$game" "$logs"
  cp "$build/statwrd" "$prog"
  "$build/wardgen" settings "${prog}STATWRD.DAT" --game-dir "$game" \
    --log-path "$logs" --program-dir "$prog" --threshold 0
  printf '1  Your hit points were |OH and are now |CH (level |L).\r\n1\r\n1  -- STATWARDEN |V\r\n' \
    > "${prog}WARNMSG.DAT"
  "$build/wardgen" random-players "${game}PLAYER.DAT" "$count" "$percent"
  status=0
  /usr/bin/time -f '%e %M' -o "$case_dir/time" "${prog}statwrd" \
    > "$case_dir/console.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "checker_bench: statwrd exited $status on $count records, $percent%" >&2
    tail -5 "$case_dir/console.txt" >&2
    exit 1
  fi
  violations=$(sed -n 's/.*Total Violations: *\([0-9]*\).*/\1/p' "$case_dir/console.txt")
  echo "$(cat "$case_dir/time") $violations"
}

printf '%8s %5s %10s %9s %12s %13s\n' records over violations "wall s" "peak RSS KB" "us/record"
for count in $counts; do
  for percent in $percents; do
    results=""
    i=0
    while [ "$i" -lt "$runs" ]; do
      i=$((i + 1))
      results="$results$(run_once "$count" "$percent" "$scratch/$count-$percent-$i")
"
    done
    # The median wall time, the largest peak memory of the runs.
    printf '%s' "$results" | sort -n | awk -v n="$count" -v p="$percent" '
      { wall[NR] = $1; if ($2 > rss) rss = $2; violations = $3 }
      END {
        m = wall[int((NR + 1) / 2)]
        printf "%8d %4d%% %10d %9.2f %12d %13.2f\n", n, p, violations, m, rss, m * 1e6 / n
      }'
  done
done
