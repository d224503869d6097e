#!/bin/sh
# The reports' costs, run on purpose (ctest -L bench), never in the test
# command:
#  - statwrd --json beside a normal run on a generated PLAYER.DAT of COUNT
#    records, PERCENT over the hit point maximum: wall time of each in
#    PAIRS pairs on fresh installations, the median of the pairs' ratios
#    (the aim: at most 1.10);
#  - statwrd --history and --history --json over a STATWRD.LOG of NIGHTS
#    blocks of CUTS rows each, in the form the runs write, the players
#    drawn from a pool of 20,000 names: wall time and peak memory (the aim:
#    under 1 s and 16 MB).
#
#   bench/report_bench.sh BUILD_DIR [COUNT] [PERCENT] [PAIRS] [NIGHTS] [CUTS]
set -eu

build=${1:?usage: report_bench.sh BUILD_DIR [COUNT] [PERCENT] [PAIRS] [NIGHTS] [CUTS]}
count=${2:-200000}
percent=${3:-10}
pairs=${4:-4}
nights=${5:-365}
cuts=${6:-2000}
build=$(cd "$build" && pwd)
for tool in statwrd wardgen; do
  [ -x "$build/$tool" ] || { echo "report_bench: no $build/$tool; build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "report_bench: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
command -v python3 > /dev/null || { echo "report_bench: needs python3" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/warden-report-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

install() {
  dir=$1
  mkdir -p "$dir/prog" "$dir/game" "$dir/logs"
  cp "$build/statwrd" "$dir/prog/"
  "$build/wardgen" settings "$dir/prog/STATWRD.DAT" --game-dir "$dir/game/" \
    --log-path "$dir/logs/" --program-dir "$dir/prog/" --threshold 0
  printf '1  Your hit points were |OH and are now |CH (level |L).\r\n' > "$dir/prog/WARNMSG.DAT"
  "$build/wardgen" random-players "$dir/game/PLAYER.DAT" "$count" "$percent"
}

# Wall seconds of one run (the arguments after the installation).
timed() {
  dir=$1
  shift
  start=$(date +%s.%N)
  "$dir/prog/statwrd" "$@" > "$dir/out" 2> "$dir/err" || {
    echo "report_bench: statwrd $* exited $?" >&2; tail -3 "$dir/err" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}

echo "report_bench: $(uname -sr); statwrd --json beside statwrd, $count records, $percent% over"
ratios=""
i=0
while [ "$i" -lt "$pairs" ]; do
  i=$((i + 1))
  install "$scratch/plain-$i"
  install "$scratch/json-$i"
  # Which goes first alternates: the second of a pair finds the caches
  # the first warmed.
  if [ $((i % 2)) = 1 ]; then
    a=$(timed "$scratch/plain-$i")
    b=$(timed "$scratch/json-$i" --json)
  else
    b=$(timed "$scratch/json-$i" --json)
    a=$(timed "$scratch/plain-$i")
  fi
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["exit_code"] == 0 and d["total"] > 0' \
    "$scratch/json-$i/out"
  r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')
  echo "  pair $i: statwrd $a s, --json $b s, ratio $r"
  ratios="$ratios$r
"
  rm -rf "$scratch/plain-$i" "$scratch/json-$i"
done
median=$(printf '%s' "$ratios" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "  median ratio $median (aim: at most 1.10)"

echo "report_bench: --history over $nights nights of $cuts cuts each"
h="$scratch/history"
mkdir -p "$h/prog" "$h/game" "$h/logs"
cp "$build/statwrd" "$h/prog/"
"$build/wardgen" settings "$h/prog/STATWRD.DAT" --game-dir "$h/game/" \
  --log-path "$h/logs/" --program-dir "$h/prog/" --threshold 0
python3 - "$h/logs/STATWRD.LOG" "$nights" "$cuts" <<'PY'
import datetime, random, sys
path, nights, cuts = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
V = b"\xb3"
top = b"\xda" + b"\xc4" * 77 + b"\xbf"
bottom = b"\xc0" + b"\xc4" * 77 + b"\xd9"
heading = (V + b" PLAYER #" + V + b"             PLAYERS NAME " + V + b"  LEVEL  " + V +
           b" BEFORE       " + V + b" AFTER         " + V)
labels = [b"MAX_HIT: ", b"MAX_STR: ", b"MAX_DEF: ", b"MAX_CHR: ", b"MAX_KDS: ", b"MAX_FFS: ", b"MAX_UFS: "]
days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
rng = random.Random(1)
day = datetime.datetime(2026, 1, 1, 4, 0, 0)
with open(path, "wb") as log:
    for n in range(nights):
        t = day + datetime.timedelta(days=n)
        w = days[(t.weekday() + 1) % 7]
        date = ("%9s, %2d/%2d/%4d AT: %02d:%02d:%02d" % (w, t.month, t.day, t.year, t.hour, t.minute, t.second)).encode()
        lines = [top, V + b" LOG CREATED: " + date + b" " * 29 + V, bottom, top, heading, bottom]
        for c in range(cuts):
            player = rng.randrange(20000)
            name = b"Player %d" % player
            allowed = rng.randrange(50, 1000)
            lines.append(b" " + V + b"PN#: %3d" % player + V + b"NAME: " + name.rjust(20) + V +
                         b"LEVEL: %2d" % rng.randrange(1, 13) + V + rng.choice(labels) +
                         b"%5d" % (allowed + rng.randrange(1, 500)) + V + b"ALLOWED: %5d" % allowed + V)
        lines += [top, V + b" Total Violations: %3d" % cuts + b" " * 55 + V, bottom]
        log.write(b"".join(l + b"\r\n" for l in lines))
PY
echo "  log: $(du -m "$h/logs/STATWRD.LOG" | cut -f1) MB"
# One timed history: wall time and peak memory.
history() {
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$h/time" "$h/prog/statwrd" "$@" > "$h/out" 2> "$h/err" || {
    echo "report_bench: statwrd $* exited $?" >&2; tail -3 "$h/err" >&2; exit 1; }
  end=$(date +%s.%N)
  [ ! -s "$h/err" ] || { echo "report_bench: statwrd $* said:" >&2; head -3 "$h/err" >&2; exit 1; }
  wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
  echo "  statwrd $*: $wall s, peak $(( $(cat "$h/time") / 1024 )) MB (aim: under 1 s and 16 MB)"
}
history --history
history --history --json
history --history "Player 42"
"$h/prog/statwrd" --history --json | python3 -c 'import json, sys; d = json.load(sys.stdin); n = int(sys.argv[1]); assert d["runs_read"] == n and not d["skipped"], (d["runs_read"], d["skipped"][:3]); print("  every block read:", n, "runs,", len(d["players"]), "players")' "$nights"
