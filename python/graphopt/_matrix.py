# SPDX-License-Identifier: MIT
"""Cost-matrix entry points, with the signatures, return types and errors of
SciPy's functions of the same names:

- linear_sum_assignment(cost_matrix, maximize=False): a dense matrix;
- min_weight_full_bipartite_matching(biadjacency_matrix, maximize=False): a
  SciPy sparse matrix in CSR, CSC or COO format.

Both assign every node of the shorter side (every row of a matrix at least as
wide as tall, else every column) at the least (or greatest) total cost, with
one call of the library's assignment exports: MinimumCostAssignment and
MinimumCostSparseAssignment on float64 costs, their Int64 forms on integer
costs, which they solve exactly. The compiled module graphopt._assignment
reads the matrix and calls the export; the library is found and loaded by
graphopt._native, which hands the exports' addresses over on the first
solve.
"""

import ctypes
import sys

from . import _native

# the exports graphopt._assignment calls, in the order bind()'s loader gives them
_EXPORTS = (
    "MinimumCostAssignment",
    "MinimumCostAssignmentInt64",
    "MinimumCostSparseAssignment",
    "MinimumCostSparseAssignmentInt64",
)


def _addresses():
    """The addresses of the assignment exports of the loaded library."""
    library = _native.library()
    return tuple(ctypes.cast(library.export(name), ctypes.c_void_p).value for name in _EXPORTS)


def _extension():
    """graphopt._assignment, bound to the library's loader."""
    global _bound
    if _bound is not None:
        return _bound
    try:
        from . import _assignment
    except ImportError as error:
        raise ImportError(
            "graphopt.linear_sum_assignment and graphopt.min_weight_full_bipartite_matching "
            "need the compiled module graphopt._assignment, which is built with the package "
            "when NumPy and Python's headers are there (Debian packages python3-numpy and "
            f"python3-dev): {error}"
        ) from error
    _assignment.bind(_addresses)
    _bound = _assignment
    return _assignment


_bound = None


def _solve_dense(cost_matrix, maximize):
    # the first call imports the extension and puts its solve in this
    # function's place
    global _solve_dense
    _solve_dense = _extension().linear_sum_assignment
    return _solve_dense(cost_matrix, maximize)


def _solve_sparse(rows, columns, indptr, indices, data, maximize):
    global _solve_sparse
    _solve_sparse = _extension().sparse_assignment
    return _solve_sparse(rows, columns, indptr, indices, data, maximize)


def linear_sum_assignment(cost_matrix, maximize=False):
    """Solve the linear sum assignment problem, as scipy.optimize does.

    cost_matrix: a 2-D array (or nested lists) of costs, rows x columns, in
    any shape; +inf forbids an entry (-inf when maximize is true). Every row
    is assigned its own column when there are at least as many columns as
    rows, every column its own row otherwise, at the least total cost (the
    greatest when maximize is true).

    Returns (row_ind, col_ind), two int64 NumPy arrays of min(rows, columns)
    entries, rows ascending: row row_ind[k] is assigned column col_ind[k],
    and cost_matrix[row_ind, col_ind].sum() is the optimum. Raises
    ValueError for a matrix that is not 2-D, holds NaN or the wrong
    infinity, or has no complete assignment; TypeError for an array whose
    entries do not cast safely to float64.

    Float costs are solved in float64 as they are, without scaling or
    rounding; integer costs (every integer dtype and bool) exactly, in
    64-bit integers, also beyond the 2**53 up to which float64 holds them.
    """
    return _solve_dense(cost_matrix, maximize)


def min_weight_full_bipartite_matching(biadjacency_matrix, maximize=False):
    """Minimum-weight full matching of a bipartite graph, as
    scipy.sparse.csgraph does.

    biadjacency_matrix: a SciPy sparse matrix (CSR, CSC or COO), rows x
    columns; each stored entry is an edge from a row to a column with its
    weight, repeated entries adding up. Explicit zeros are no edges (they
    are dropped, with a UserWarning); +inf forbids an entry (-inf when
    maximize is true). Every row is matched when there are at least as many
    columns as rows, every column otherwise, at the least total weight (the
    greatest when maximize is true).

    Returns (row_ind, col_ind), rows ascending, as SciPy does: for a matrix
    at least as wide as tall, row_ind int64 and col_ind int32; for a taller
    one, row_ind int32 and col_ind int64. Raises ValueError when no full
    matching exists or a weight is NaN or the wrong infinity, TypeError for
    input that is not a CSR, CSC or COO matrix. Exactness as for
    linear_sum_assignment.
    """
    sparse = sys.modules.get("scipy.sparse")
    if (
        sparse is None
        or not sparse.issparse(biadjacency_matrix)
        or biadjacency_matrix.format not in ("csr", "csc", "coo")
    ):
        raise TypeError("graph must be in CSC, CSR, or COO format.")
    graph = biadjacency_matrix.tocsr()
    if not graph.has_canonical_format:
        # repeated entries add up, as converting the matrix adds them
        if graph is biadjacency_matrix:
            graph = graph.copy()
        graph.sum_duplicates()
    rows, columns = graph.shape
    return _solve_sparse(rows, columns, graph.indptr, graph.indices, graph.data, maximize)
