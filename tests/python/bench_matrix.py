# SPDX-License-Identifier: MIT
"""Times graphopt.linear_sum_assignment against SciPy's in the same run, on
square and wide random matrices, and prints the ratios. Not a test:

    GRAPHOPT_LIBRARY=build/src/libgraphopt.so.1 PYTHONPATH=python \\
        /usr/bin/python3 tests/python/bench_matrix.py
"""

import time

import numpy
from scipy.optimize import linear_sum_assignment as scipy_linear_sum_assignment

import graphopt

SHAPES = [(500, 500), (500, 2000), (2000, 500), (100, 5000), (1000, 1000)]


def best_time(function, matrix, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function(matrix)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    generator = numpy.random.default_rng(1)
    print(f"{'shape':>12} {'costs':>6} {'graphopt ms':>12} {'scipy ms':>9} {'ratio':>6}")
    for rows, columns in SHAPES:
        for kind in ("float", "int"):
            if kind == "float":
                matrix = generator.random((rows, columns))
            else:
                matrix = generator.integers(0, 1000, (rows, columns))
            ours = best_time(graphopt.linear_sum_assignment, matrix)
            theirs = best_time(scipy_linear_sum_assignment, matrix)
            row_ind, col_ind = graphopt.linear_sum_assignment(matrix)
            expected_rows, expected_columns = scipy_linear_sum_assignment(matrix)
            ours_total = matrix[row_ind, col_ind].sum()
            theirs_total = matrix[expected_rows, expected_columns].sum()
            assert abs(ours_total - theirs_total) <= 1e-6 * max(1.0, abs(theirs_total))
            print(
                f"{rows:>5} x {columns:<5} {kind:>6} {ours * 1e3:>12.1f} {theirs * 1e3:>9.1f} "
                f"{ours / theirs:>6.1f}"
            )


if __name__ == "__main__":
    main()
