#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 64-bit Windows build: graphopt.dll and the whole test suite
# cross-compiled with mingw-w64 (the `windows` preset, through
# cmake/mingw-w64-x86_64.cmake), the tests run under Wine through ctest, one
# at a time. Any failure fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps windows

cmake --preset windows
cmake --build --preset windows --parallel "$(nproc)"

# a Wine prefix of this run's own, removed with everything running in it
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX WINEDEBUG=-all
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
log="$(mktemp)"
cleanup() {
  "${wineserver}" -k >/dev/null 2>&1 || true
  "${wineserver}" -w >/dev/null 2>&1 || true
  rm -rf "${WINEPREFIX}" "${log}"
}
trap cleanup EXIT

# One wineserver for the whole run, and Wine's own service processes started
# here, before ctest: a test program that starts them instead leaves them
# holding its output pipe, and ctest then waits seconds for every test.
if ! { "${wineserver}" -p && "${wine}" wineboot --init; } </dev/null >"${log}" 2>&1; then
  cat "${log}" >&2
  echo "could not start Wine in ${WINEPREFIX}" >&2
  exit 1
fi

ctest --preset windows
