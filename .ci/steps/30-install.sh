#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package installs offline with Debian's pip and setuptools into a
# virtual environment, carrying a copy of the library just built, and works
# from there without GRAPHOPT_LIBRARY. (Installing the C library itself and
# building against it is covered by the consumer tests in ctest.)
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-deps python

library=build/src/libgraphopt.so.1
if [ ! -f "${library}" ]; then
  echo "no ${library}: build the project into build/ first" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
# a copy, so that the build leaves nothing in the source tree
cp -r python "${work}/source"
cp "${library}" "${work}/source/graphopt/"

/usr/bin/python3 -m venv --system-site-packages "${work}/venv"
"${work}/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index "${work}/source"

cd "${work}"
env -u GRAPHOPT_LIBRARY "${work}/venv/bin/python" - <<'PYTHON'
import sys

import numpy

import graphopt

path = graphopt.library().path
assert path.startswith(sys.prefix), f"loaded {path}, not the copy installed in {sys.prefix}"
edges = [(0, 1, 3), (1, 0, 4), (0, 0, 9)]
assert graphopt.perfect_matching(2, edges) == [1, 0]
assert graphopt.perfect_matching(2, numpy.array(edges)) == [1, 0]
print(f"pip-installed graphopt {graphopt.__version__} works, with its library {path}")
PYTHON
