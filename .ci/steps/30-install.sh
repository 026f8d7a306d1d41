#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package installs offline with Debian's pip and setuptools into a
# virtual environment, building its compiled module graphopt._assignment
# against Debian's Python and NumPy headers, carrying a copy of the library
# just built, and works from there without GRAPHOPT_LIBRARY. (Installing the C library itself and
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
import scipy.sparse

import graphopt
from graphopt import _assignment

path = graphopt.library().path
assert path.startswith(sys.prefix), f"loaded {path}, not the copy installed in {sys.prefix}"
assert _assignment.__file__.startswith(sys.prefix), f"imported {_assignment.__file__}"
edges = [(0, 1, 3), (1, 0, 4), (0, 0, 9)]
assert graphopt.perfect_matching(2, edges) == [1, 0]
assert graphopt.perfect_matching(2, numpy.array(edges)) == [1, 0]
row_ind, col_ind = graphopt.linear_sum_assignment([[4.5, 1, 3], [2, 6, 5]])
assert row_ind.tolist() == [0, 1] and col_ind.tolist() == [1, 0]
matrix = scipy.sparse.csr_matrix([[4, 1, 3], [2, 6, 5]])
assert graphopt.min_weight_full_bipartite_matching(matrix)[1].tolist() == [1, 0]
print(f"pip-installed graphopt {graphopt.__version__} works, with its library {path} "
      f"and its compiled module {_assignment.__file__}")
PYTHON
