# Helpers of the DOSBox tests, sourced by them: a scratch directory, a trace
# of the Linux side, bounded waits on a condition, byte-for-byte comparison,
# DOSBox started headless with a SIGKILL watchdog.
#
# The sourcing script sets before it calls them: scratch (the scratch
# directory), WAIT_S (the longest single wait), and defines report (what to
# show when the test fails). dospid and ckpid are the PIDs of DOSBox and of
# a running checker, when there are.

dospid= ckpid= ckname= watchpid= failed=1
t_start=${EPOCHREALTIME/./}

ms_since() { echo $(( (${EPOCHREALTIME/./} - $1) / 1000 )); }
note() { printf '%6d ms  linux: %s\n' "$(ms_since "$t_start")" "$*" >> "$scratch/linux.trace"; }

# A poll interval without a child process: a read that times out on a FIFO
# that this shell itself holds open for writing.
open_tick() {
  mkfifo "$scratch/tick"
  exec {tick}<>"$scratch/tick"
}
tick() { read -r -t 0.002 -u "$tick" _; }

# True while PID runs (a zombie counts as ended).
running() {
  local pid=$1 rest
  [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 1
  read -r rest < "/proc/$pid/stat" 2>/dev/null || return 1
  rest=${rest##*) }
  [ "${rest%% *}" != Z ]
}

show() {  # show FILE as text, CR as ^M and Ctrl-Z as ^Z
  if [ -e "$1" ]; then sed 's/\r/^M/g; s/\x1a/^Z/g; s/^/    | /' -- "$1"; echo; else echo "    (no file)"; fi
}

fail() {
  note "FAIL: $*"
  echo "FAIL: $*"
  report
  echo "(scratch directory kept: $scratch)"
  exit 1
}

cleanup() {
  running "$ckpid" && kill -KILL "$ckpid" 2>/dev/null
  running "$dospid" && kill -KILL "$dospid" 2>/dev/null
  [ -n "$watchpid" ] && kill -KILL "$watchpid" 2>/dev/null
  wait 2>/dev/null
  [ "$failed" = 0 ] && rm -rf "$scratch"
}

# wait_until WHAT CONDITION [GUARD]: polls CONDITION (a shell expression)
# until it holds. Fails at once when DOSBox has ended or GUARD (an expression
# that must stay true meanwhile) no longer holds, and after WAIT_S seconds.
wait_until() {
  local what=$1 cond=$2 guard=${3:-} deadline=$(( ${EPOCHREALTIME/./} + WAIT_S * 1000000 ))
  while true; do
    eval "$cond" && return 0
    if [ -n "$guard" ] && ! eval "$guard"; then
      eval "$cond" && return 0
      local rc=
      if [ -n "$ckpid" ] && ! running "$ckpid"; then
        wait "$ckpid"
        rc=" (statwrd ended with exit code $? after $(ms_since "$t_checker") ms)"
      fi
      fail "while waiting for $what: ${GUARD_MESSAGE:-$guard no longer holds}$rc"
    fi
    if [ -n "$dospid" ] && ! running "$dospid"; then
      eval "$cond" && return 0
      fail "DOSBox ended while Linux waited for $what"
    fi
    if [ "${EPOCHREALTIME/./}" -gt "$deadline" ]; then
      eval "$cond" && return 0
      fail "waited ${WAIT_S} s in vain for $what"
    fi
    tick
  done
}

# same_file LABEL ACTUAL EXPECTED: byte for byte.
same_file() {
  cmp -s -- "$2" "$3" && return 0
  echo "---- $1: expected ----"; show "$3"
  echo "---- $1: found ($2) ----"; show "$2"
  fail "$1 is not as expected (bytes above; ^M is CR, ^Z is Ctrl-Z)"
}

crlf() { local l; for l; do printf '%s\r\n' "$l"; done; }

# DOSBox headless: no window, no sound devices.
write_dosbox_conf() {
  cat > "$1" <<'EOF'
[sdl]
output=surface
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
EOF
}

# start_dosbox LOG DRIVE=DIR... -- COMMAND...: DOSBox headless with the
# directories mounted as the drives, C: current, the commands run in order.
# DOSBox ignores SIGTERM while a DOS program loops; the watchdog SIGKILLs it
# after STATWARDEN_DOSBOX_WATCHDOG seconds (90) whatever becomes of the
# test.
start_dosbox() {
  local log=$1 args=() mount
  shift
  write_dosbox_conf "$scratch/dosbox.conf"
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    mount=$1
    args+=(-c "mount ${mount%%=*} \"${mount#*=}\"")
    shift
  done
  shift
  args+=(-c c:)
  while [ $# -gt 0 ]; do args+=(-c "$1"); shift; done
  HOME=$scratch/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    dosbox -conf "$scratch/dosbox.conf" "${args[@]}" > "$log" 2>&1 < /dev/null &
  dospid=$!
  ( exec > /dev/null 2>&1; read -r -t "${STATWARDEN_DOSBOX_WATCHDOG:-90}" -u "$tick" _; kill -KILL "$dospid" ) &
  watchpid=$!
}
