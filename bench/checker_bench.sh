#!/bin/sh
# Times the checker on generated player files beside a minimal-I/O program
# that makes only the file operations a checker run requires (names spelled
# exactly, no case-insensitive lookup: bench/minimal_checker_main.cc), and
# reports for each: wall time and CPU time (user + system), peak memory,
# system calls per record and per violation, and statwrd's allocations per
# record and per violation. Run on purpose (ctest -L bench), never as part
# of the test command: it takes minutes and measures the machine as much as
# the program.
#
#   bench/checker_bench.sh BUILD_DIR [COUNTS] [PERCENTS] [PAIRS] [PLACES]
#
# PLACES are the directories the installations are made in, each a table
# of its own named by its file system: by default a RAM disk (/dev/shm,
# where the disk costs nothing and the programs' own work shows) and
# $TMPDIR (or /var/tmp) on the disk.
#
# Each run is a fresh installation: the program directory holds the
# program, STATWRD.DAT (logging on, news threshold 0) and WARNMSG.DAT; the
# game directory holds PLAYER.DAT of COUNT records of which PERCENT are
# over the hit point maximum, so every such record is one violation, one
# new mail file and one log entry. Console output goes to a file. The two
# programs run in PAIRS (3 by default) A B pairs, one after the other, so
# both see the same machine; the ratio is the median of the pairs' ratios,
# of the wall times and of the CPU times.
# System calls are counted in one more run of each under strace -c (not
# timed): per record from the 0% case, per violation from the rise of the
# other cases over it. Allocations are counted in one more run of
# statwrd-counting (statwrd with bench/counting_allocator.cc), not timed:
# per record from the rise of each 0% case over a run of one record, per
# violation from the rise of the other cases over the 0% case of the same
# size. Below each case with violations, the undo journal's
# entries and the run's flushes (the entries of a read-ahead block are
# appended and flushed together, beside the minimal program's). Installations stay until the end: deleting
# thousands of files between runs would load the next run with the file
# system's clean-up.
set -eu

build=${1:?usage: checker_bench.sh BUILD_DIR [COUNTS] [PERCENTS] [PAIRS] [PLACES]}
counts=${2:-"1000 20000 200000"}
percents=${3:-"0 10"}
pairs=${4:-3}
places=${5:-"/dev/shm ${TMPDIR:-/var/tmp}"}
build=$(cd "$build" && pwd)
for tool in statwrd statwrd-counting wardgen minimal-checker timed-run; do
  [ -x "$build/$tool" ] || { echo "checker_bench: no $build/$tool; build first" >&2; exit 2; }
done
tracing=1
command -v strace > /dev/null || { tracing=0; echo "checker_bench: no strace; system calls not counted" >&2; }

scratches=""
trap 'for s in $scratches; do rm -rf "$s"; done' EXIT

# A fresh installation in $1 for COUNT records, PERCENT over.
install() {
  case_dir=$1 count=$2 percent=$3
  prog="$case_dir/prog/" game="$case_dir/game/" logs="$case_dir/logs/"
  mkdir -p "$prog" "$game" "$logs"
  cp "$build/statwrd" "$prog"
  "$build/wardgen" settings "${prog}STATWRD.DAT" --game-dir "$game" \
    --log-path "$logs" --program-dir "$prog" --threshold 0
  printf '1  Your hit points were |OH and are now |CH (level |L).\r\n1\r\n1  -- STATWARDEN |V\r\n' \
    > "${prog}WARNMSG.DAT"
  "$build/wardgen" random-players "${game}PLAYER.DAT" "$count" "$percent"
}

# The command line of a program (statwrd or minimal) in an installation.
command_of() {
  if [ "$1" = statwrd ]; then echo "$2/prog/statwrd"; else echo "$build/minimal-checker $2/prog/"; fi
}

# Allocations of one untimed run of statwrd-counting in place of statwrd.
allocations_of() {
  case_dir=$1 count=$2 percent=$3
  install "$case_dir" "$count" "$percent"
  cp "$build/statwrd-counting" "$case_dir/prog/statwrd"
  WARDEN_ALLOCATIONS="$case_dir/allocations" "$case_dir/prog/statwrd" > /dev/null 2>&1 || {
    echo "checker_bench: statwrd-counting failed on $count records, $percent%" >&2
    exit 1
  }
  cat "$case_dir/allocations"
}

# One timed run; prints "wall_seconds peak_rss_kb cpu_seconds violations",
# the CPU time user + system.
run_once() {
  program=$1 case_dir=$2 count=$3 percent=$4
  install "$case_dir" "$count" "$percent"
  status=0
  # Wall and CPU time to the microsecond (time(1) has hundredths), the
  # same start and end costs for both programs (bench/timed_run_main.cc).
  # shellcheck disable=SC2046
  "$build/timed-run" "$case_dir/console.txt" $(command_of "$program" "$case_dir") \
    > "$case_dir/time" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "checker_bench: $program exited $status on $count records, $percent%" >&2
    tail -5 "$case_dir/console.txt" >&2
    exit 1
  fi
  violations=$(sed -n 's/.*Total Violations: *\([0-9]*\).*/\1/p' "$case_dir/console.txt")
  echo "$(cat "$case_dir/time") $violations"
}

# System calls of one untimed run.
calls_of() {
  program=$1 case_dir=$2 count=$3 percent=$4
  [ "$tracing" = 1 ] || { echo 0; return; }
  install "$case_dir" "$count" "$percent"
  # shellcheck disable=SC2046
  strace -f -c -o "$case_dir/calls" $(command_of "$program" "$case_dir") > /dev/null 2>&1
  awk '$NF == "total" { print ($4 ~ /^[0-9]+$/ && $5 != "") ? $4 : $(NF-1) }' "$case_dir/calls" |
    awk '{ print $1 }'
}

# "syscall calls" lines of one strace -c table.
kinds_of() {
  awk '/^-/ { part++; next } part == 1 && $NF != "total" { print $NF, $4 }' "$1"
}

# The calls per violation by kind of both programs: the rise of a case
# with violations over the 0% case of the same size, divided by the
# violations. $1 $2 the 0% tables of statwrd and minimal, $3 $4 the
# case's, $5 the violations.
table_of_kinds() {
  { kinds_of "$1" | sed 's/^/a0 /'; kinds_of "$2" | sed 's/^/b0 /'
    kinds_of "$3" | sed 's/^/a1 /'; kinds_of "$4" | sed 's/^/b1 /'; } |
    awk -v v="$5" -v r="$6" -v p="$7" '
      { n[$1 " " $2] = $3; seen[$2] = 1 }
      END {
        printf "  calls per violation by kind, %d records, %d%% over (%d violations)\n", r, p, v
        printf "  %-14s %8s %8s %6s\n", "call", "statwrd", "minimal", "extra"
        for (k in seen) {
          a = (n["a1 " k] - n["a0 " k]) / v; b = (n["b1 " k] - n["b0 " k]) / v
          if (a < 0.05 && b < 0.05 && a > -0.05 && b > -0.05) continue
          printf "  %-14s %8.2f %8.2f %+6.2f\n", k, a, b, a - b | "sort -k2,2nr -k1,1"
          ta += a; tb += b
        }
        close("sort -k2,2nr -k1,1")
        printf "  %-14s %8.2f %8.2f %+6.2f\n", "all", ta, tb, ta - tb
      }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The flushes of a traced run (fsync and fdatasync calls).
flushes_of() {
  [ -f "$1/calls" ] || { echo 0; return; }
  awk '$NF == "fsync" || $NF == "fdatasync" { n += ($4 ~ /^[0-9]+$/ && $5 != "") ? $4 : $(NF-1) }
       END { print n + 0 }' "$1/calls"
}

for place in $places; do
scratch=$(mktemp -d "$place/warden-bench-XXXXXX")
scratches="$scratches $scratch"
echo "checker_bench: $(uname -sr), on $(df -T "$scratch" | awk 'NR == 2 { print $2 }') ($place)"
# The walk's fixed cost: a run of one record.
alloc_one=$(allocations_of "$scratch/one-alloc" 1 0)
printf '%-6s %8s %5s %10s | %8s %8s %6s | %6s %6s %6s | %9s %9s | %7s %7s | %9s %9s | %7s %7s\n' \
  on records over violations "statwrd" minimal ratio "cpu" "min" "ratio" "RSS KB" "min RSS" \
  "sc/rec" "min" "sc/viol" "min" "al/rec" "al/viol"
fs=$(df -T "$scratch" | awk 'NR == 2 { print $2 }')
for count in $counts; do
  base_a="" base_b="" base_alloc=""
  for percent in $percents; do
    ratios="" cpu_ratios="" walls_a="" walls_b="" cpus_a="" cpus_b="" rss_a=0 rss_b=0 violations=0
    i=0
    while [ "$i" -lt "$pairs" ]; do
      i=$((i + 1))
      set -- $(run_once statwrd "$scratch/$count-$percent-$i-a" "$count" "$percent")
      wa=$1 ra=$2 ua=$3 violations=$4
      set -- $(run_once minimal "$scratch/$count-$percent-$i-b" "$count" "$percent")
      wb=$1 rb=$2 ub=$3
      [ "$4" = "$violations" ] || { echo "checker_bench: the programs disagree: $violations and $4 violations" >&2; exit 1; }
      walls_a="$walls_a$wa
" walls_b="$walls_b$wb
" cpus_a="$cpus_a$ua
" cpus_b="$cpus_b$ub
"
      ratios="$ratios$(awk -v a="$wa" -v b="$wb" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
"
      cpu_ratios="$cpu_ratios$(awk -v a="$ua" -v b="$ub" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
"
      [ "$ra" -gt "$rss_a" ] && rss_a=$ra
      [ "$rb" -gt "$rss_b" ] && rss_b=$rb
    done
    ca=$(calls_of statwrd "$scratch/$count-$percent-calls-a" "$count" "$percent")
    cb=$(calls_of minimal "$scratch/$count-$percent-calls-b" "$count" "$percent")
    al=$(allocations_of "$scratch/$count-$percent-alloc" "$count" "$percent")
    if [ -z "$base_a" ]; then
      base_a=$ca base_b=$cb base_alloc=$al base_case="$scratch/$count-$percent-calls"
    elif [ "$tracing" = 1 ] && [ "$violations" -gt 0 ]; then
      table_of_kinds "$base_case-a/calls" "$base_case-b/calls" \
        "$scratch/$count-$percent-calls-a/calls" "$scratch/$count-$percent-calls-b/calls" \
        "$violations" "$count" "$percent" >> "$scratch/kinds"
    fi
    m() { printf '%s' "$1" | median; }
    awk -v n="$count" -v p="$percent" -v v="$violations" -v ma="$(m "$walls_a")" \
      -v mb="$(m "$walls_b")" -v r="$(m "$ratios")" -v ua="$(m "$cpus_a")" -v ub="$(m "$cpus_b")" \
      -v ur="$(m "$cpu_ratios")" -v ra="$rss_a" -v rb="$rss_b" -v fs="$fs" \
      -v ca="$ca" -v cb="$cb" -v ba="$base_a" -v bb="$base_b" \
      -v al="$al" -v bal="$base_alloc" -v one="$alloc_one" 'BEGIN {
        per_a = v > 0 ? sprintf("%9.1f", (ca - ba) / v) : sprintf("%9s", "-")
        per_b = v > 0 ? sprintf("%9.1f", (cb - bb) / v) : sprintf("%9s", "-")
        al_rec = v == 0 && n > 1 ? sprintf("%7.3f", (al - one) / (n - 1)) : sprintf("%7s", "-")
        al_viol = v > 0 ? sprintf("%7.1f", (al - bal) / v) : sprintf("%7s", "-")
        printf "%-6s %8d %4d%% %10d | %8.3f %8.3f %6.2f | %6.3f %6.3f %6.2f | %9d %9d | %7.3f %7.3f | %s %s | %s %s\n",
          fs, n, p, v, ma, mb, r, ua, ub, ur, ra, rb, ca / n, cb / n, per_a, per_b, al_rec, al_viol
      }'
    # The undo journal: one entry per corrected record, one append and one
    # flush a read-ahead block that holds any; every record over its
    # maximum here is one violation.
    if [ "$violations" -gt 0 ] && [ "$tracing" = 1 ]; then
      entries=$("$scratch/$count-$percent-calls-a/prog/statwrd" --undo --list 2>/dev/null |
        sed -n 's/.*  \([0-9,]*\) records\{0,1\}  .*/\1/p' | tr -d ,)
      fa=$(flushes_of "$scratch/$count-$percent-calls-a")
      fb=$(flushes_of "$scratch/$count-$percent-calls-b")
      printf '%8s journal: %s entries for %d corrected records; flushes %d (minimal %d)\n' \
        "" "${entries:-0}" "$violations" "$fa" "$fb"
    fi
  done
done
if [ -s "$scratch/kinds" ]; then
  echo
  cat "$scratch/kinds"
  rm "$scratch/kinds"
  # What each call beyond the minimal program's buys, per violation.
  cat <<'LEGEND'
  statwrd's calls beyond the minimal program's, per violation:
    read        +3  the watch's events, read right before each of three name
                    lookups (the template's lock, the mail's lock, the mail
                    file): the name rule, a spelling another program made
                    before the lookup is found, never a second file made
    newfstatat  +2  each lock's identity before its removal (the lock is held
                    open; one a stale takeover deleted is not ours to delete)
                +2  each lock's identity right after its exclusive create
                +1  the template's identity under its lock (device, inode,
                    size, change time): its kept copy only while it is the file
                +1  the mail lock's asked spelling (mailN.daX), looked for
                +3  the contested-lock checks (RetakeIfShared): the player
                    lock before the fresh read and before the write, the
                    mail lock before the append
    openat      -1  the template's open, saved by the kept copy (a new mail
                    file's exact spelling is tested by its exclusive create)
    pread, close -1 each: the template's read and close, saved likewise
    write, fsync: none; the undo journal's entries of a block, appended
                    and flushed before its first write-back, are among the
                    required operations, and the minimal program makes them
  A fraction above a whole number is the held directories' path checks
  (one every 0.1 s, so more in a slower traced run), not per violation.
LEGEND
fi
done
