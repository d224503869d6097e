#!/usr/bin/env bash
# Bounded fuzzing of every target with libFuzzer, AddressSanitizer and UBSan.
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 60; TARGET names are those of
# fuzz/<target>_fuzz.cc (all when none is given). Builds with clang-14 in
# build-fuzz/ (FUZZ_BUILD_DIR to change it), installing clang-14,
# libclang-rt-14-dev and llvm-14 with apt-get when they are missing. Each
# target starts from its seed corpus fuzz/corpus/<target>/ and keeps what it
# finds in build-fuzz/corpus/<target>/; a crash, leak, hang or broken
# invariant is saved in fuzz/crashes/<target>/, where the default test run
# replays it. FUZZ_JOBS=N runs N targets at once (default 1).
# FUZZ_MERGE=1 afterwards merges the new inputs that add coverage into the
# seed corpus. The exit code is non-zero when any target found something.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
all=(warning_text color_text text_reader read_integer settings_file checker_run undo_journal)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}

fuzzer_runtime() {
  ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1
}
if ! command -v clang++-14 >/dev/null || ! fuzzer_runtime || ! command -v llvm-symbolizer-14 >/dev/null; then
  echo "fuzz: installing clang-14, libclang-rt-14-dev and llvm-14"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang-14 libclang-rt-14-dev llvm-14 cmake
fi

mkdir -p "$build"
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || true)}

# Longer inputs where the input holds a file of records.
max_len() {
  case $1 in
    checker_run) echo 8192 ;;
    settings_file) echo 6000 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1
  local work="$build/corpus/$t" crashes="$root/fuzz/crashes/$t" log="$build/logs/$t.log"
  mkdir -p "$work" "$crashes" "$build/logs"
  local status=0
  "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$crashes/" \
    "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  local execs rate
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    printf '%-14s %6ss %12s execs %8s/s  no findings\n' "$t" "$seconds" "${execs:-?}" "${rate:-?}"
  else
    printf '%-14s %6ss %12s execs %8s/s  FOUND (exit %s), see %s and %s\n' \
      "$t" "$seconds" "${execs:-?}" "${rate:-?}" "$status" "$log" "$crashes"
  fi
  if [ "${FUZZ_MERGE:-0}" = 1 ]; then
    "$build/${t}_fuzz" -merge=1 -max_len="$(max_len "$t")" "$root/fuzz/corpus/$t" "$work" \
      >>"$log" 2>&1 || true
  fi
  return "$status"
}

echo "fuzz: ${#targets[@]} target(s), ${seconds}s each, logs in $build/logs/"
failed=0
pids=()
for t in "${targets[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run_one "$t" || failed=1
  else
    run_one "$t" &
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
