#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# clang-tidy over the library's sources (src/) with the checks of .clang-tidy,
# where the set is explained; any finding fails the step. The `tidy` preset
# only configures, for the compile commands; nothing is built.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps tidy

cmake --preset tidy >/dev/null
# run-clang-tidy exits non-zero when clang-tidy reports anything (every check
# is an error in .clang-tidy)
if ! run-clang-tidy -quiet -p build-tidy -j "$(nproc)" '/src/' > build-tidy/clang-tidy.log 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' build-tidy/clang-tidy.log | grep -E -A3 '(warning|error):' || cat build-tidy/clang-tidy.log
  echo "clang-tidy: findings in src/ (checks and reasons in .clang-tidy)" >&2
  exit 1
fi
echo "clang-tidy: no findings in src/"
