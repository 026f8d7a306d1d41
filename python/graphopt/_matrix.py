# SPDX-License-Identifier: MIT
"""Cost-matrix entry points of perfect_matching, with the signatures, return
types and errors of SciPy's functions of the same names:

- linear_sum_assignment(cost_matrix, maximize=False): a dense matrix;
- min_weight_full_bipartite_matching(biadjacency_matrix, maximize=False): a
  SciPy sparse matrix in CSR, CSC or COO format.

Both match every row of a matrix with at least as many columns as rows (or
every column of a taller one) at the least (or greatest) total cost, with one
call of HungarianMinimumWeightPerfectMatching.

How costs become the library's int32 costs. Every perfect matching of the
graph handed to the library uses the same number of real entries (see
_square_up), so adding one constant to every cost changes no optimum. The
costs are therefore shifted so that the least becomes INT32_MIN, and they are
exact whenever they are integers in some unit 2**e whose spread (largest less
least) is at most 2**32 - 1 units: integer costs whose spread fits 32 bits,
integral floats, and floats that are all multiples of one power of two
within that spread (0.5, 0.25, 1.75, ...). Other costs are scaled: each is
mapped to the nearest of 2**32 - 1 steps between the least and the largest,
and the total of the matching returned exceeds the optimum by at most
min(rows, columns) * (largest - least) / (2**32 - 1).
"""

import sys
import warnings

from . import _native
from ._native import INT32_MIN

# the widest spread of int32 values
_INT32_SPREAD = 2**32 - 1


def _numpy():
    try:
        import numpy
    except ImportError:
        raise ImportError(
            "graphopt.linear_sum_assignment and graphopt.min_weight_full_bipartite_matching "
            "need NumPy (Debian package python3-numpy)"
        ) from None
    return numpy


def _int32_costs(np, costs, maximize):
    """The costs (a 1-D integer, bool or float64 array of allowed, finite
    entries) as int32 costs with the same optima, negated for `maximize`."""
    if costs.size == 0:
        return np.empty(0, dtype=np.int32)
    if costs.dtype.kind == "b":
        costs = costs.astype(np.int64)
    if costs.dtype.kind in "iu":
        low, high = int(costs.min()), int(costs.max())
        if high - low <= _INT32_SPREAD:
            # the difference stays within the spread: no overflow in int64
            # or uint64
            if maximize:
                units = (costs.dtype.type(high) - costs).astype(np.int64)
            else:
                units = (costs - costs.dtype.type(low)).astype(np.int64)
            return (units + INT32_MIN).astype(np.int32)
        costs = costs.astype(np.float64)
    if maximize:
        costs = -costs
    low, high = float(costs.min()), float(costs.max())

    # the unit: the least power of two of which every cost is a multiple
    nonzero = costs[costs != 0]
    if nonzero.size == 0:
        return np.full(costs.shape, INT32_MIN, dtype=np.int32)
    fractions, exponents = np.frexp(nonzero)
    mantissas = np.ldexp(fractions, 53).astype(np.int64)  # exact: 53 bits
    _, low_bits = np.frexp((mantissas & -mantissas).astype(np.float64))
    unit = int((exponents.astype(np.int64) - 53 + low_bits.astype(np.int64) - 1).min())
    low_units, high_units = np.ldexp(low, -unit), np.ldexp(high, -unit)
    if (
        np.isfinite(low_units)
        and np.isfinite(high_units)
        and max(abs(low_units), abs(high_units)) < 2.0**62
        and int(high_units) - int(low_units) <= _INT32_SPREAD
    ):
        # every cost is an integer number of units, below 2**62 in
        # magnitude: exact in float64 after the power-of-two scaling, and in
        # int64
        units = np.ldexp(costs, -unit).astype(np.int64) - int(low_units)
        return (units + INT32_MIN).astype(np.int32)

    # scaled: halves, so that no difference overflows
    span = high * 0.5 - low * 0.5
    steps = np.rint((costs * 0.5 - low * 0.5) * (_INT32_SPREAD / span))
    units = np.clip(steps, 0, _INT32_SPREAD).astype(np.int64)
    return (units + INT32_MIN).astype(np.int32)


def _keep_cheapest(np, small, large, costs, small_count):
    """The entries among which some least-cost matching of every short-side
    node lies: each short-side node's `small_count` cheapest ones.

    A least-cost matching never needs an entry outside them: were entry
    (s, t) used although s has `small_count` cheaper or equal ones, one of
    those leads to a long-side node that no other short-side node uses, and
    moving s there costs no more."""
    counts = np.bincount(small, minlength=small_count)
    if counts.size == 0 or counts.max() <= small_count:
        return small, large, costs
    order = np.lexsort((large, costs, small))
    sorted_small = small[order]
    starts = np.cumsum(counts) - counts
    rank = np.arange(order.size) - starts[sorted_small]
    kept = order[rank < small_count]
    return small[kept], large[kept], costs[kept]


def _square_up(np, small, large, costs, small_count, large_count):
    """(n, edges, long-side names): a square graph whose least-cost perfect
    matchings give, on left nodes 0 .. small_count-1, a least-cost matching
    of every short-side node; None when the entries cannot match every
    short-side node. `large` is renumbered over the long-side nodes that
    some entry reaches; the names map the numbers back.

    Two ways, whichever needs fewer edges: dummy short-side nodes joined to
    every long-side node at cost 0; or a mirror copy, each long-side node's
    copy joined to its own node at cost 0 and to the copy of each short-side
    node at the cost of their entry. Either way every perfect matching uses
    the same number of real entries, so a constant shift of the costs
    changes no optimum, and the real entries of a least-cost perfect
    matching are a least-cost matching of the short side (with the mirror,
    the copy matches the same long-side nodes as the original, and both
    halves are least-cost)."""
    if np.count_nonzero(np.bincount(small, minlength=small_count)) < small_count:
        return None
    names = np.flatnonzero(np.bincount(large, minlength=large_count))
    used = names.size
    number = np.zeros(large_count, dtype=np.int64)
    number[names] = np.arange(used)
    large = number[large]
    if used < small_count:
        return None
    real = costs.size
    if real + (used - small_count) * used <= 2 * real + used:
        n = used
        dummies = used - small_count
        edges = np.zeros((real + dummies * used, 3), dtype=np.int32)
        edges[:real, 0], edges[:real, 1], edges[:real, 2] = small, large, costs
        edges[real:, 0] = np.repeat(np.arange(small_count, used, dtype=np.int32), used)
        edges[real:, 1] = np.tile(np.arange(used, dtype=np.int32), dummies)
    else:
        n = small_count + used
        edges = np.zeros((2 * real + used, 3), dtype=np.int32)
        edges[:real, 0], edges[:real, 1], edges[:real, 2] = small, large, costs
        mirror = edges[real : 2 * real]
        mirror[:, 0], mirror[:, 1], mirror[:, 2] = small_count + large, used + small, costs
        edges[2 * real :, 0] = small_count + np.arange(used, dtype=np.int32)
        edges[2 * real :, 1] = np.arange(used, dtype=np.int32)
    return n, edges, names


def _perfect_matching(np, n, edges):
    """The right node of every left node of a least-cost perfect matching,
    as an int32 array, or None."""
    if edges.shape[0] > _native.INT32_MAX:
        raise ValueError(f"{edges.shape[0]} entries are more than int32 can count")
    function = _native.library().export("HungarianMinimumWeightPerfectMatching")
    edges = np.ascontiguousarray(edges, dtype=np.int32)
    result = np.empty(n, dtype=np.int32)
    found = function(
        n,
        edges.shape[0],
        edges.ctypes.data_as(_native._EDGE_POINTER),
        result.ctypes.data_as(_native._INT32_POINTER),
    )
    return result if found == 1 else None


def _match(np, shape, rows, columns, costs):
    """(row_ind, col_ind, tall) of a least-cost matching of the short side,
    rows sorted, or None. rows, columns: int64 entry positions; costs: their
    int32 costs."""
    row_count, column_count = shape
    tall = row_count > column_count
    small, large = (columns, rows) if tall else (rows, columns)
    small_count = min(shape)
    small, large, costs = _keep_cheapest(np, small, large, costs, small_count)
    squared = _square_up(np, small, large, costs, small_count, max(shape))
    if squared is None:
        return None
    n, edges, names = squared
    result = _perfect_matching(np, n, edges)
    if result is None:
        return None
    partners = names[result[:small_count]].astype(np.int64)
    if not tall:
        return np.arange(row_count, dtype=np.int64), partners, tall
    order = np.argsort(partners, kind="stable")
    return partners[order], order.astype(np.int64), tall


def _allowed(np, values, maximize):
    """The mask of usable entries of float `values`; raises ValueError for
    NaN and for the infinity that cannot be a cost (-inf when minimising,
    +inf when maximising). The other infinity forbids its entry."""
    forbidden_infinity = -np.inf if maximize else np.inf
    finite = np.isfinite(values)
    if not np.all(finite | (values == forbidden_infinity)):
        raise ValueError("matrix contains invalid numeric entries")
    return finite


def _dense_costs(np, cost_matrix):
    """The matrix as SciPy reads it: an array is cast safely to float64
    (integer and bool arrays are kept exact), anything else converted."""
    if isinstance(cost_matrix, np.ndarray):
        values = np.asarray(cost_matrix)  # an np.matrix stays 2-D
        if values.dtype.kind in "biu":
            return values
        if not np.can_cast(values.dtype, np.float64, casting="safe"):
            raise TypeError(
                f"Cannot cast array data from {values.dtype!r} to dtype('float64') "
                "according to the rule 'safe'"
            )
        return values.astype(np.float64, copy=False)
    values = np.asarray(cost_matrix)
    if values.dtype.kind in "biu":
        return values
    return np.asarray(cost_matrix, dtype=np.float64)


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
    infinity, or has no complete assignment; TypeError for entries that
    are not numbers.

    Integer costs whose spread fits 32 bits are exact, and so are floats
    that are integers in one power-of-two unit within that spread. Other
    costs are scaled to 32 bits: the total returned then exceeds the optimum
    by at most min(rows, columns) * (largest - least) / (2**32 - 1).
    """
    np = _numpy()
    values = _dense_costs(np, cost_matrix)
    if values.ndim != 2:
        raise ValueError(f"expected a matrix (2-D array), got a {values.ndim!r} array")
    if min(values.shape) == 0:
        return np.empty(0, dtype=np.int64), np.empty(0, dtype=np.int64)
    if values.dtype.kind == "f":
        allowed = _allowed(np, values, maximize)
    else:
        allowed = np.ones(values.shape, dtype=bool)
    if values.dtype.kind == "b":
        values = values.astype(np.uint8)
    tall = values.shape[0] > values.shape[1]
    small_count = min(values.shape)
    oriented = values.T if tall else values
    oriented_allowed = allowed.T if tall else allowed
    if oriented.shape[1] > small_count:
        # per short-side node, its small_count cheapest allowed entries
        # (see _keep_cheapest), found in linear time on a key that orders
        # the entries as their costs do: the costs, or for maximize their
        # negation (~x = -x - 1 for integers, which cannot overflow); a
        # forbidden entry is an infinity that the key puts last
        if values.dtype.kind == "f":
            key = -oriented if maximize else oriented
        else:
            key = ~oriented if maximize else oriented
        large = np.argpartition(key, small_count - 1, axis=1)[:, :small_count]
        keep = np.take_along_axis(oriented_allowed, large, axis=1)
        small = np.nonzero(keep)[0]
        large = large[keep]
    else:
        small, large = np.nonzero(oriented_allowed)
    costs = _int32_costs(np, oriented[small, large], maximize)
    small = small.astype(np.int64)
    large = large.astype(np.int64)
    rows, columns = (large, small) if tall else (small, large)
    matched = _match(np, values.shape, rows, columns, costs)
    if matched is None:
        raise ValueError("cost matrix is infeasible")
    row_ind, col_ind, _ = matched
    return row_ind, col_ind


def min_weight_full_bipartite_matching(biadjacency_matrix, maximize=False):
    """Minimum-weight full matching of a bipartite graph, as
    scipy.sparse.csgraph does.

    biadjacency_matrix: a SciPy sparse matrix (CSR, CSC or COO), rows x
    columns; each stored entry is an edge from a row to a column with its
    weight. Explicit zeros are no edges (they are removed, with a warning);
    +inf forbids an entry (-inf when maximize is true). Every row is matched
    when there are at least as many columns as rows, every column
    otherwise, at the least total weight (the greatest when maximize is
    true).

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
    np = _numpy()
    row_count, column_count = biadjacency_matrix.shape
    tall = row_count > column_count
    row_type, column_type = (np.int32, np.int64) if tall else (np.int64, np.int32)
    if min(row_count, column_count) == 0:
        return np.empty(0, dtype=row_type), np.empty(0, dtype=column_type)
    graph = biadjacency_matrix.tocsr(copy=True)
    graph.sum_duplicates()
    weights = graph.data
    if weights.dtype.kind not in "biuf":
        raise TypeError(
            f"Cannot cast array data from {weights.dtype!r} to dtype('float64') "
            "according to the rule 'safe'"
        )
    if np.any(weights == 0):
        warnings.warn("explicit zero weights are removed before matching", UserWarning, stacklevel=2)
    graph.eliminate_zeros()
    entries = graph.tocoo()
    rows = entries.row.astype(np.int64)
    columns = entries.col.astype(np.int64)
    weights = entries.data
    if weights.dtype.kind == "f":
        weights = weights.astype(np.float64, copy=False)
        allowed = _allowed(np, weights, maximize)
        rows, columns, weights = rows[allowed], columns[allowed], weights[allowed]
    costs = _int32_costs(np, weights, maximize)
    matched = _match(np, (row_count, column_count), rows, columns, costs)
    if matched is None:
        raise ValueError("no full matching exists")
    row_ind, col_ind, _ = matched
    return row_ind.astype(row_type), col_ind.astype(column_type)
