# SPDX-License-Identifier: MIT
"""Times graphopt.linear_sum_assignment and
graphopt.min_weight_full_bipartite_matching against SciPy's functions of the
same names, through Python, in the same process, and prints the ratios
(graphopt's time over SciPy's: below 1 is faster). Then the peak memory of
a 3000 x 3000 solve, each in a fresh interpreter. Not a test:

    GRAPHOPT_LIBRARY=build/src/libgraphopt.so.1 \\
        PYTHONPATH=python:build/tests/python/package \\
        /usr/bin/python3 bench/assignment/python_bench.py [--quick] [--before=DIR]

--quick leaves out the dense 5000 x 5000 and the sparse n = 1e5 rows, which
take most of the run (SciPy alone needs tens of seconds on them).
--before=DIR also times another copy of the graphopt package (the folder
holding its __init__.py, for example the binding before its compiled module:
`git archive b2bc5fd python/graphopt | tar -x -C /tmp/before` gives
/tmp/before/python/graphopt), loaded beside this one over the same library.

Every row checks that both solvers reach the same total: equal for integer
costs, within 1e-12 relative for floats. The matrices are seeded: the same
on every run.
"""

import argparse
import importlib.util
import math
import os
import subprocess
import sys
import textwrap
import time
import warnings

import numpy
import scipy.sparse
from scipy.optimize import linear_sum_assignment as scipy_linear_sum_assignment
from scipy.sparse.csgraph import min_weight_full_bipartite_matching as scipy_full_matching

import graphopt

DENSE = [(10, 10), (100, 100), (1000, 1000), (2000, 2000), (5000, 5000), (500, 2000), (2000, 500)]
SPARSE = [(10**4, 8), (10**4, 32), (10**5, 8), (10**5, 32)]
LARGE = {(5000, 5000), (10**5, 8), (10**5, 32)}
MEMORY_SIZE = 3000


def best_time(function, *arguments):
    """The least time of one call, over repeats that fill about a second
    (fewer for slow calls), and the result of the last call."""
    start = time.perf_counter()
    result = function(*arguments)
    first = time.perf_counter() - start
    if first > 2.0:
        start = time.perf_counter()
        result = function(*arguments)
        return min(first, time.perf_counter() - start), result
    # batches of calls that last a millisecond or more, so that the timer's
    # resolution does not count
    batch = max(1, int(1e-3 / max(first, 1e-9)))
    repeats = max(3, min(200, int(1.0 / max(first * batch, 1e-9))))
    best = first
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(batch):
            result = function(*arguments)
        best = min(best, (time.perf_counter() - start) / batch)
    return best, result


def dense_matrix(generator, rows, columns, kind):
    if kind == "float":
        return generator.random((rows, columns))
    return generator.integers(0, 1000, (rows, columns))


def sparse_matrix(generator, n, degree, kind):
    """n x n CSR: each row i has an entry at a random permutation's column,
    so a full matching exists, and degree - 1 more at random columns
    (repeats add up); costs uniform in (0, 1] or 1 .. 1000, never zero."""
    rows = numpy.repeat(numpy.arange(n), degree)
    columns = generator.integers(0, n, n * degree)
    columns[::degree] = generator.permutation(n)
    if kind == "float":
        costs = 1.0 - generator.random(n * degree)
    else:
        costs = generator.integers(1, 1001, n * degree)
    matrix = scipy.sparse.csr_matrix((costs, (rows, columns)), shape=(n, n))
    matrix.sum_duplicates()
    return matrix


def total(matrix, row_ind, col_ind):
    if scipy.sparse.issparse(matrix):
        values = numpy.asarray(matrix[row_ind, col_ind]).ravel()
    else:
        values = matrix[row_ind, col_ind]
    if values.dtype.kind in "iu":
        return int(values.astype(object).sum())
    return math.fsum(values.tolist())


def agree(matrix, ours, theirs):
    a, b = total(matrix, *ours), total(matrix, *theirs)
    if isinstance(a, int):
        return a == b
    return abs(a - b) <= 1e-12 * max(abs(a), abs(b))


def load_before(folder):
    """The graphopt package in `folder`, imported as graphopt_before."""
    module_spec = importlib.util.spec_from_file_location(
        "graphopt_before", os.path.join(folder, "__init__.py"), submodule_search_locations=[folder]
    )
    module = importlib.util.module_from_spec(module_spec)
    sys.modules["graphopt_before"] = module
    module_spec.loader.exec_module(module)
    return module


def print_row(label, kind, ours, theirs, before, ok):
    """One row of the table; `before` is None without --before, "—" where
    the before binding is not timed (5000 x 5000, to keep the run short)."""
    line = f"| {label} | {kind} | {ours * 1e3:.4g} | {theirs * 1e3:.4g} | {ours / theirs:.2f} |"
    if before == "—":
        line += " — | — |"
    elif before is not None:
        line += f" {before * 1e3:.4g} | {before / ours:.1f} |"
    print(line + ("" if ok else " DIFFERENT TOTALS"), flush=True)


def time_dense(generator, quick, before):
    for rows, columns in DENSE:
        if quick and (rows, columns) in LARGE:
            continue
        for kind in ("float", "int"):
            matrix = dense_matrix(generator, rows, columns, kind)
            ours, result = best_time(graphopt.linear_sum_assignment, matrix)
            theirs, expected = best_time(scipy_linear_sum_assignment, matrix)
            before_time = None
            if before is not None:
                before_time = "—"
                if rows * columns <= 4 * 10**6:
                    before_time, _ = best_time(before.linear_sum_assignment, matrix)
            print_row(f"dense {rows} x {columns}", kind, ours, theirs, before_time,
                      agree(matrix, result, expected))


def time_sparse(generator, quick, before):
    for n, degree in SPARSE:
        if quick and (n, degree) in LARGE:
            continue
        for kind in ("float", "int"):
            matrix = sparse_matrix(generator, n, degree, kind)
            ours, result = best_time(graphopt.min_weight_full_bipartite_matching, matrix)
            theirs, expected = best_time(scipy_full_matching, matrix)
            before_time = None
            if before is not None:
                before_time, _ = best_time(before.min_weight_full_bipartite_matching, matrix)
            print_row(f"sparse n={n} {degree} per row", kind, ours, theirs, before_time,
                      agree(matrix, result, expected))


# the high-water mark of the interpreter's own memory: VmHWM, which a fresh
# program starts anew (ru_maxrss would also hold the parent's, the benchmark
# that forked it)
MEMORY_PROGRAM = """
import sys
import numpy
{imports}

def high_water_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024

generator = numpy.random.default_rng(5)
if {kind!r} == "float":
    matrix = generator.random(({n}, {n}))
else:
    matrix = generator.integers(0, 1000, ({n}, {n}))
baseline = high_water_mb()
solve(matrix)
print(baseline, high_water_mb())
"""

MEMORY_SOLVERS = {
    "graphopt": "import graphopt\nsolve = graphopt.linear_sum_assignment",
    "scipy": "from scipy.optimize import linear_sum_assignment as solve",
}


def peak_memory(imports, kind, environ):
    """(peak before the solve, peak after it), in MB, of a fresh interpreter
    that makes the matrix and solves it once."""
    program = MEMORY_PROGRAM.format(imports=imports, kind=kind, n=MEMORY_SIZE)
    output = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(program)], env=environ, check=True,
        capture_output=True, text=True,
    ).stdout
    baseline, peak = (float(value) for value in output.split())
    return baseline, peak


def measure_memory(before_folder):
    environ = dict(os.environ)
    solvers = dict(MEMORY_SOLVERS)
    if before_folder is not None:
        parent, name = os.path.split(os.path.abspath(before_folder))
        solvers["before"] = (
            f"sys.path.insert(0, {parent!r})\n"
            f"import importlib.util\n"
            f"module_spec = importlib.util.spec_from_file_location('graphopt_before', "
            f"{os.path.join(os.path.abspath(before_folder), '__init__.py')!r}, "
            f"submodule_search_locations=[{os.path.abspath(before_folder)!r}])\n"
            "module = importlib.util.module_from_spec(module_spec)\n"
            "sys.modules['graphopt_before'] = module\n"
            "module_spec.loader.exec_module(module)\n"
            "solve = module.linear_sum_assignment"
        )
    print(f"\npeak memory, dense {MEMORY_SIZE} x {MEMORY_SIZE} float64 or int64, each in a fresh "
          f"interpreter (the matrix alone: {MEMORY_SIZE**2 * 8 / 2**20:.0f} MB):\n")
    print("| solver | costs | process peak MB | before the solve MB | added by the solve MB | peak / SciPy's |")
    print("|---|---|---|---|---|---|")
    for kind in ("float", "int"):
        figures = {name: peak_memory(imports, kind, environ) for name, imports in solvers.items()}
        scipy_peak = figures["scipy"][1]
        for name, (baseline, peak) in figures.items():
            print(f"| {name} | {kind} | {peak:.0f} | {baseline:.0f} | {peak - baseline:.0f} | "
                  f"{peak / scipy_peak:.2f} |", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quick", action="store_true", help="leave out the largest instances")
    parser.add_argument("--before", metavar="DIR", help="another graphopt package folder to time")
    options = parser.parse_args()
    before = load_before(options.before) if options.before else None
    warnings.simplefilter("error")  # a warning of either side is a finding

    print(f"graphopt {graphopt.library().path}, SciPy {scipy.__version__}, NumPy {numpy.__version__}\n")
    header = "| instance | costs | graphopt ms | SciPy ms | graphopt / SciPy |"
    rule = "|---|---|---|---|---|"
    if before is not None:
        header += " before ms | before / graphopt |"
        rule += "---|---|"
    print(header)
    print(rule)
    generator = numpy.random.default_rng(1)
    time_dense(generator, options.quick, before)
    time_sparse(generator, options.quick, before)
    measure_memory(options.before)


if __name__ == "__main__":
    main()
