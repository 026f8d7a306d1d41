#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory errors, undefined behaviour, leaks, data races and hostile input:
#   1. the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
#      with LeakSanitizer on (build-asan), every early exit of every export
#      included;
#   2. the concurrency test under ThreadSanitizer (build-tsan);
#   3. each libFuzzer target for GRAPHOPT_FUZZ_SECONDS (default 60) seconds
#      over its seed corpus (build-fuzz).
# Any sanitizer report, failed test or fuzzer finding fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps sanitizers

jobs="$(nproc)"
fuzz_seconds="${GRAPHOPT_FUZZ_SECONDS:-60}"
step_start=$SECONDS
lap() { echo "-- $1 done after $((SECONDS - step_start)) s"; }

echo "== ASan + UBSan + LeakSanitizer: the whole test suite"
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan --parallel "$jobs"
ctest --preset asan-ubsan --parallel "$jobs"
# Python loads the library into an interpreter that is not instrumented: the
# sanitizer runtime is preloaded, and leak checking is off for this one test,
# since the interpreter's own allocations that live until exit would be
# reported. Leaks of the library are covered by the C++ tests above.
# (Not run here: the consumer builds, which compile uninstrumented programs
# against the instrumented library and cannot link; the normal build runs
# them.)
LD_PRELOAD="$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)" \
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -R '^python\.bindings$'
lap "ASan + UBSan"

echo "== ThreadSanitizer: the concurrency test"
cmake --preset tsan
cmake --build --preset tsan --parallel "$jobs"
ctest --preset tsan
lap "TSan"

echo "== libFuzzer: ${fuzz_seconds} s per target"
cmake --preset fuzz
cmake --build --preset fuzz --parallel "$jobs"
for target in perfect_matching hamiltonian_path potential_successors improve_path assignment; do
  # new inputs go to a scratch folder; the seed corpus in the tree is only read
  scratch="build-fuzz/corpus/${target}"
  artifacts="build-fuzz/artifacts/${target}"
  rm -rf "$scratch" "$artifacts"
  mkdir -p "$scratch" "$artifacts"
  echo "-- fuzz_${target}"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "build-fuzz/tests/fuzz/fuzz_${target}" -max_total_time="$fuzz_seconds" \
      -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="${artifacts}/" "$scratch" "tests/fuzz/corpus/${target}" \
      > "build-fuzz/fuzz_${target}.log" 2>&1; then
    tail -n 60 "build-fuzz/fuzz_${target}.log"
    for artifact in "$artifacts"/*; do
      [ -f "$artifact" ] || continue
      echo "finding: ${artifact}"
      od -An -tx1 -v "$artifact"
    done
    echo "fuzz_${target} failed: reproduce with build-fuzz/tests/fuzz/fuzz_${target} <finding>"
    exit 1
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "build-fuzz/fuzz_${target}.log" || true
done
lap "fuzzing"
echo "sanitizers, threads and fuzzing: 0 findings"
