#!/usr/bin/env bash
# A multi-node BBS: three DOSBox processes, each running PEER.COM as a game
# node (peer/game.c: TURNS turns of take PLAYER.DAX, read the node's record,
# raise strength and maximum hit points, stamp the turn, count in the shared
# record, let go; then take MAILn.DAX, read the whole mail file, append a
# line and a Ctrl-Z, let go), with statwrd run every 2 s beside them on the
# same game directory.
#
# Each node writes its own record (record N) and a counter in a shared one
# (record 3, exempt, so the checker never writes it). Only node N and the
# checker write record N, so a turn that finds node N's last stamp replaced
# is a node write our program lost (a write-back of an older copy). The
# shared counter short of 3 * TURNS is what the nodes lost between
# themselves: DOSBox's create-new (a presence test, then an O_TRUNC open)
# lets two DOSBox processes hold one lock, which no program of ours takes
# part in; it is counted and shown, not failed.
#
# Before the turns, each node has read the game directory (DOSBox keeps its
# listing) and the first checker run makes the three mail files: a name DOS
# cannot see would make the node create its own, a second MAILn.DAT (the
# split).
#
# Fails when our program lost a node's write, a mail file split, a node's
# mail line went missing, a node saw a DOS error, or a checker run failed.
#
# With READS above 0 the nodes take each lock by a presence test, READS
# reads of DOS's clock and a create that truncates, as a program for real
# DOS does: the window in which a create of ours is taken by a node too is
# then wide, and a checker that writes under a lock so shared loses node
# writes in most runs.
#
# usage: multinode.sh STATWRD WARDGEN PEER.COM [TURNS [READS]]   (300, 0)
# Exit 77 (skipped) when dosbox is not installed or PEER.COM was not built.
set -uo pipefail
export LC_ALL=C

if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  echo "usage: $0 STATWRD WARDGEN PEER.COM [TURNS [READS]]" >&2
  exit 2
fi
STATWRD=$1 WARDGEN=$2 PEER=$3 TURNS=${4:-300} READS=${5:-0}
if [ -z "$PEER" ] || [ ! -f "$PEER" ]; then
  echo "SKIPPED: the DOS peer program was not built (the build's message says why)"
  exit 77
fi
if ! command -v dosbox >/dev/null 2>&1; then
  echo "SKIPPED: dosbox is not installed"
  exit 77
fi

NODES=3
WAIT_S=20
scratch=$(mktemp -d "${TMPDIR:-/tmp}/statwarden-multinode.XXXXXX") || exit 1
. "$(dirname "$0")/dosbox_lib.sh"
prog=$scratch/prog game=$scratch/game run=$scratch/run
mkdir -p "$prog" "$game" "$run" "$scratch/home"
open_tick
nodepids=() watchpids=()
stop_nodes() {
  local pid
  for pid in "${nodepids[@]}" "${watchpids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap 'stop_nodes; cleanup' EXIT
trap 'fail "interrupted"' INT TERM

report() {
  echo "---- Linux side ----"
  cat "$scratch/linux.trace" 2>/dev/null
  local n
  for n in $(seq 0 $((NODES - 1))); do
    echo "---- node $n: D:\\REPORT.TXT ----"
    show "$scratch/dos$n/REPORT.TXT"
    tail -n 5 "$scratch/dosbox$n.log" 2>/dev/null | sed 's/^/    /'
  done
  echo "---- the last checker output ----"
  show "$scratch/checker.out"
  echo "---- game directory ----"
  ls -la "$game" | sed 's/^/    /'
}

# ------------------------------------------------------------ the files
cp -- "$STATWRD" "$prog/statwrd" || fail "cannot copy $STATWRD"
${WARDEN_EMULATOR:-} "$WARDGEN" settings "$prog/STATWRD.DAT" --game-dir "$game/" --program-dir "$prog/" \
  --checks 1100000 --threshold -1 --exempt 1 Shared || fail "wardgen settings failed"
crlf '1hit points |OH to |CH' '2strength |OS to |CS' > "$prog/WARNMSG.DAT"
# Level 1 allows 50 hit points and 100 strength: the nodes start over both.
printf '%s\n' 'Node0||1|60|60|110' 'Node1||1|60|60|110' 'Node2||1|60|60|110' 'Shared||1|50|50' |
  ${WARDEN_EMULATOR:-} "$WARDGEN" players "$game/PLAYER.DAT" || fail "wardgen players failed"

stamp() {  # stamp RECORD: the 32-bit number at byte 216 of the record
  od -An -tu4 -j $(( $1 * 236 + 216 )) -N4 "$game/PLAYER.DAT" | tr -d ' '
}
for r in 0 1 2 3; do  # the stamps start at 0
  head -c 4 /dev/zero | dd of="$game/PLAYER.DAT" bs=1 seek=$(( r * 236 + 216 )) conv=notrunc status=none
done

runs=0
run_checker() {
  ( cd "$run" && exec ${WARDEN_EMULATOR:-} "$prog/statwrd" ) > "$scratch/checker.out" 2>&1 < /dev/null
  local rc=$?
  runs=$((runs + 1))
  note "statwrd run $runs ended with exit code $rc"
  [ "$rc" = 0 ] || fail "statwrd run $runs ended with exit code $rc"
}

# ------------------------------------------------------------ the nodes
for n in $(seq 0 $((NODES - 1))); do
  dos=$scratch/dos$n
  mkdir -p "$dos"
  cp -- "$PEER" "$dos/PEER.COM" || fail "cannot copy $PEER"
  printf '%s\r\n' "exists C:\\MAIL$n.DAT" 'signal D:\READY.SIG' 'wait D:\GO.SIG' "game $n $TURNS $READS" > "$dos/STEPS.TXT"
  STATWARDEN_DOSBOX_WATCHDOG=${STATWARDEN_DOSBOX_WATCHDOG:-600} \
    start_dosbox "$scratch/dosbox$n.log" c="$game" d="$dos" -- 'D:\PEER.COM' exit
  nodepids+=("$dospid") watchpids+=("$watchpid")
  dospid= watchpid=
  note "node $n: DOSBox pid ${nodepids[-1]}"
done
any_node_running() {
  local pid
  for pid in "${nodepids[@]}"; do running "$pid" && return 0; done
  return 1
}
for n in $(seq 0 $((NODES - 1))); do
  wait_until "node $n to read the game directory (D:\\READY.SIG)" "[ -e '$scratch/dos$n/READY.SIG' ]"
done
# The first run makes the mail files while each node's DOSBox holds a
# listing of the directory read before.
run_checker
for n in $(seq 0 $((NODES - 1))); do : > "$scratch/dos$n/GO.SIG"; done
t_turns=${EPOCHREALTIME/./}
note "the nodes start their turns"
deadline=$(( t_turns + 500 * 1000000 ))
while any_node_running; do
  [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || fail "the nodes did not end their turns within 500 s"
  t_run=${EPOCHREALTIME/./}
  run_checker
  # The next run 2 s after this one began, or when the nodes are done.
  while any_node_running && [ $(( ${EPOCHREALTIME/./} - t_run )) -lt 2000000 ]; do tick; done
done
turns_ms=$(ms_since "$t_turns")
note "the nodes ended their turns after $turns_ms ms"
run_checker  # the last one, with the nodes gone

# ------------------------------------------------------------ the counts
writes=0 replaced=0 gone=0 taken=0 mail_missing=0 lost_last=0 errors=0 splits=0 mail_lost=0
for n in $(seq 0 $((NODES - 1))); do
  line=$(tr -d '\r' < "$scratch/dos$n/REPORT.TXT" | grep "^game node $n:") ||
    fail "node $n wrote no counts"
  note "$line"
  set -- $line
  [ "$5" = "$TURNS" ] || fail "node $n played $5 turns, not $TURNS"
  writes=$((writes + $7)) replaced=$((replaced + $9)) taken=$((taken + ${11}))
  gone=$((gone + ${13})) errors=$((errors + ${17}))
  [ "${15}" -gt "$mail_missing" ] && mail_missing=${15}
  # The last turn's write, replaced after the node's last look.
  [ "$(stamp "$n")" = "$TURNS" ] || lost_last=$((lost_last + 1))
  # One mail file of each name, its every node line there, and DOS text
  # reading reaches them all: no Ctrl-Z before the end.
  spellings=$(ls "$game" | grep -ic "^mail$n\.dat\$")
  [ "$spellings" = 1 ] || splits=$((splits + 1))
  mail=$(ls "$game" | grep -i "^mail$n\.dat\$" | head -1)
  text=$(tr -d '\r' < "$game/$mail" | sed 's/\x1a$//')
  case $text in *$'\x1a'*) mail_lost=$((mail_lost + 1)) ;; esac
  own=$(grep -c "^node $n turn " <<< "$text")
  [ "$own" = "$TURNS" ] || mail_lost=$((mail_lost + TURNS - own))
  warnings=$(grep -c "^hit points \|^strength " <<< "$text")
  note "$mail: $own node lines, $warnings warning lines"
done
shared=$(stamp 3)
between=$((NODES * TURNS - shared))
lost_by_us=$((replaced + lost_last))
summary="$NODES nodes x $TURNS turns (lock window: $READS clock reads) in $turns_ms ms, $runs checker runs: node writes $writes, lost by statwrd $lost_by_us, lost between nodes $between (releases that found their lock gone $gone, stale takeovers $taken), mail files split $splits, node mail lines lost $mail_lost (most missing at a read $mail_missing), DOS errors $errors"
note "$summary"
[ "$errors" = 0 ] || fail "the nodes met $errors DOS errors"
[ "$splits" = 0 ] || fail "$splits mail files split in two spellings: $summary"
[ "$lost_by_us" = 0 ] || fail "statwrd replaced node writes by older copies: $summary"
[ "$mail_lost" = 0 ] || fail "node mail lines were lost or hidden: $summary"
failed=0
echo "PASS: $summary"
