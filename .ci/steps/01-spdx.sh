#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file (C, C++, CMake, Python, shell, the linker map, the manual
# page) names its licence in an SPDX line within its first two lines.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=0
while IFS= read -r file; do
  case "$file" in
    tests/fuzz/corpus/* | */inputs/* | */expected/* | */data/*) continue ;;
    *.h | *.cpp | *.c | *.cmake | *.py | *.sh | *.map | *.toml | *.1 | */CMakeLists.txt | CMakeLists.txt | \
      scripts/install-deps | .ci/run | cmake/graphoptConfig.cmake.in) ;;
    *) continue ;;
  esac
  if ! head -n 2 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "no SPDX line in the first two lines: ${file}"
    missing=1
  fi
done < <(git ls-files)
if [ "$missing" -ne 0 ]; then exit 1; fi
echo "SPDX: every source file names its licence"
