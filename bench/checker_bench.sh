#!/bin/sh
# Times the checker on generated player files and reports wall time and
# peak memory per run. Run on purpose (ctest -L bench), never as part of
# the test command: it takes minutes and measures the machine as much as
# the program.
#
#   bench/checker_bench.sh BUILD_DIR [COUNTS] [PERCENTS]
#
# Each case is a fresh installation: the program directory holds statwrd,
# STATWRD.DAT (logging on, news threshold 0) and WARNMSG.DAT; the game
# directory holds PLAYER.DAT of COUNT records of which PERCENT are over the
# hit point maximum, so every such record is one violation, one mail file
# and one log entry. Console output goes to a file.
set -eu

build=${1:?usage: checker_bench.sh BUILD_DIR [COUNTS] [PERCENTS]}
counts=${2:-"1000 32767 200000"}
percents=${3:-"0 10"}
build=$(cd "$build" && pwd)
for tool in statwrd wardgen; do
  [ -x "$build/$tool" ] || { echo "checker_bench: no $build/$tool; build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "checker_bench: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/warden-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

printf '%-8s %-4s %10s %10s %12s %10s\n' records over violations "wall s" "peak RSS KB" "us/record"
for count in $counts; do
  for percent in $percents; do
    case_dir="$scratch/$count-$percent"
    prog="$case_dir/prog/" game="$case_dir/game/" logs="$case_dir/logs/"
    mkdir -p "$prog" "$game" "$logs"
    cp "$build/statwrd" "$prog"
    "$build/wardgen" settings "${prog}STATWRD.DAT" --game-dir "$game" \
      --log-path "$logs" --program-dir "$prog" --threshold 0
    printf '1  Your hit points were |OH and are now |CH (level |L).\r\n1\r\n1  -- STATWARDEN |V\r\n' \
      > "${prog}WARNMSG.DAT"
    "$build/wardgen" random-players "${game}PLAYER.DAT" "$count" "$percent"
    # The page cache is warm for every case alike: the generator has just
    # written the file.
    status=0
    /usr/bin/time -f '%e %M' -o "$case_dir/time" "${prog}statwrd" \
      > "$case_dir/console.txt" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "checker_bench: statwrd exited $status on $count records, $percent%" >&2
      tail -5 "$case_dir/console.txt" >&2
      exit 1
    fi
    read -r wall rss < "$case_dir/time"
    violations=$(sed -n 's/.*Total Violations: *\([0-9]*\).*/\1/p' "$case_dir/console.txt")
    per=$(awk -v w="$wall" -v n="$count" 'BEGIN { printf "%.2f", w * 1e6 / n }')
    printf '%-8s %-4s %10s %10s %12s %10s\n' "$count" "$percent%" "$violations" "$wall" "$rss" "$per"
    rm -rf "$case_dir"
  done
done
