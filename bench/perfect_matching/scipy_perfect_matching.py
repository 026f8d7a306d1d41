#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Solves instance files of perfect_matching_bench with SciPy and prints, per
file, one JSON line with its optimal cost and the solvers' times.

    /usr/bin/python3 scipy_perfect_matching.py FILE.edges...

Every file is solved with min_weight_full_bipartite_matching on a sparse
matrix; a file that joins every pair (a dense instance) also with
linear_sum_assignment on the full cost matrix ("lsa_*" fields). Only the
solver calls are timed (the median of runs repeated for about a second, at
least one), not reading the file or building the matrices.
min_weight_full_bipartite_matching takes a stored zero for "no edge", so
every cost is raised by 1 and the total lowered by n again.
"""
import json
import statistics
import sys
import time

import numpy as np
from scipy.optimize import linear_sum_assignment
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import min_weight_full_bipartite_matching


def median_time(solve):
    times = []
    result = None
    while not times or (sum(times) < 1.0 and len(times) < 50):
        start = time.perf_counter()
        result = solve()
        times.append(time.perf_counter() - start)
    return result, statistics.median(times) * 1000.0, len(times)


def solve(path):
    numbers = np.fromfile(path, dtype=np.int64, sep=" ")
    n = int(numbers[0])
    triples = numbers[1:].reshape(-1, 3)
    left, right, cost = triples[:, 0], triples[:, 1], triples[:, 2]
    # the instances hold no repeated pair, which csr_matrix would add up
    matrix = csr_matrix((cost + 1, (left, right)), shape=(n, n))
    (rows, columns), milliseconds, runs = median_time(
        lambda: min_weight_full_bipartite_matching(matrix))
    total = int(np.asarray(matrix[rows, columns]).sum()) - n
    record = {"file": path, "cost": total, "milliseconds": milliseconds,
              "runs": runs}
    if len(triples) == n * n:
        full = np.zeros((n, n), dtype=np.int64)
        full[left, right] = cost
        (rows, columns), milliseconds, runs = median_time(
            lambda: linear_sum_assignment(full))
        record.update({"lsa_cost": int(full[rows, columns].sum()),
                       "lsa_milliseconds": milliseconds, "lsa_runs": runs})
    return record


def main():
    for path in sys.argv[1:]:
        print(json.dumps(solve(path)), flush=True)


if __name__ == "__main__":
    main()
