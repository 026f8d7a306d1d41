#!/usr/bin/python3
"""Solves instance files of perfect_matching_bench with SciPy's
min_weight_full_bipartite_matching and prints, per file, one JSON line with
its optimal cost and the solver's time.

    /usr/bin/python3 scipy_perfect_matching.py FILE.edges...

Only the solver call is timed (the median of runs repeated for about a second, at least one), not reading the
file or building the sparse matrix. SciPy takes a stored zero for "no edge",
so every cost is raised by 1 and the total lowered by n again.
"""
import json
import statistics
import sys
import time

import numpy as np
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import min_weight_full_bipartite_matching


def solve(path):
    numbers = np.fromfile(path, dtype=np.int64, sep=" ")
    n = int(numbers[0])
    triples = numbers[1:].reshape(-1, 3)
    left, right, cost = triples[:, 0], triples[:, 1], triples[:, 2]
    # the instances hold no repeated pair, which csr_matrix would add up
    matrix = csr_matrix((cost + 1, (left, right)), shape=(n, n))
    times = []
    while not times or (sum(times) < 1.0 and len(times) < 50):
        start = time.perf_counter()
        rows, columns = min_weight_full_bipartite_matching(matrix)
        times.append(time.perf_counter() - start)
    total = int(np.asarray(matrix[rows, columns]).sum()) - n
    return {"file": path, "cost": total,
            "milliseconds": statistics.median(times) * 1000.0,
            "runs": len(times)}


def main():
    for path in sys.argv[1:]:
        print(json.dumps(solve(path)), flush=True)


if __name__ == "__main__":
    main()
