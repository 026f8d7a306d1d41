# SPDX-License-Identifier: MIT
"""Python binding of graphopt, combinatorial optimisation on weighted graphs.

It loads the graphopt shared library through ctypes (see graphopt._native
for where it is looked for) and calls its C exports: the edge-list functions
through ctypes, the cost-matrix functions through the compiled module
graphopt._assignment, to which graphopt._native hands the exports' addresses.

    import graphopt
    graphopt.perfect_matching(2, [(0, 1, 3), (1, 0, 4), (0, 0, 9)])  # [1, 0]
    graphopt.sequence([[0, 1, 5], [5, 0, 1], [0, 0, 0]])  # [0, 1, 2]

Edges are (left, right, cost) triples of int32 values, given as a sequence of
triples or as an (m, 3) integer NumPy array. Inputs are checked before the
library is called: a value outside int32 or a wrong shape raises ValueError,
a value that is not an integer (a bool included) raises TypeError.

Cost matrices, dense or SciPy sparse, square or rectangular, go to
linear_sum_assignment and min_weight_full_bipartite_matching, which take the
arguments of SciPy's functions of the same names and answer as they do.
"""

import array as _array
import ctypes as _ctypes
import operator as _operator
import pkgutil as _pkgutil
import sys as _sys

# A build tree holds the compiled graphopt._assignment in a graphopt folder of
# its own (build/tests/python/package/graphopt); with that folder's parent on
# sys.path after this source tree, the package finds its modules in both.
__path__ = _pkgutil.extend_path(__path__, __name__)

from . import _native  # noqa: E402
from ._matrix import linear_sum_assignment, min_weight_full_bipartite_matching
from ._native import INT32_MAX as _INT32_MAX
from ._native import INT32_MIN as _INT32_MIN
from ._native import DEFAULT_EFFORT, LibraryNotFoundError, MAGIC_NUMBER

__all__ = [
    "DEFAULT_EFFORT",
    "LibraryNotFoundError",
    "MAGIC_NUMBER",
    "hamiltonian_path",
    "improve_path",
    "library",
    "linear_sum_assignment",
    "min_weight_full_bipartite_matching",
    "path_order",
    "perfect_matching",
    "potential_successors",
    "sequence",
]

__version__ = "1.0.0"


def __dir__():
    return sorted(__all__ + ["__version__"])


# array.array type code of a 32-bit signed integer
_INT32_CODE = "i" if _array.array("i").itemsize == 4 else "l"
assert _array.array(_INT32_CODE).itemsize == 4


def library():
    """The loaded library (its path is `library().path`); loads it if needed."""
    return _native.library()


def _numpy_array(value):
    """`value` if it is a NumPy array, else None. NumPy is never imported
    here: an array can only be passed by a program that imported it."""
    numpy = _sys.modules.get("numpy")
    if numpy is not None and isinstance(value, numpy.ndarray):
        return value
    return None


def _int32(value, what):
    numpy = _sys.modules.get("numpy")
    if isinstance(value, bool) or (numpy is not None and isinstance(value, numpy.bool_)):
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}")
    try:
        number = _operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be an integer, not {type(value).__name__}") from None
    if not _INT32_MIN <= number <= _INT32_MAX:
        raise ValueError(f"{what} = {number} is outside the int32 range")
    return number


def _node_count(n):
    n = _int32(n, "n")
    if n < 0:
        raise ValueError(f"n = {n} is negative")
    return n


def _checked_numpy_int32(values, what, bool_allowed):
    """A C-contiguous int32 copy (or view) of an integer (or, where allowed,
    bool) array whose values all lie in int32; object arrays are returned as
    None so that their elements are checked one by one."""
    numpy = _sys.modules["numpy"]
    kind = values.dtype.kind
    if kind == "O":
        return None
    if kind not in ("iub" if bool_allowed else "iu"):
        raise TypeError(f"{what} must hold integers, not {values.dtype}")
    if values.size and kind in "iu":
        outside = (values < _INT32_MIN) | (values > _INT32_MAX)
        if outside.any():
            index = numpy.unravel_index(int(numpy.argmax(outside)), values.shape)
            position = ", ".join(str(int(k)) for k in index)
            raise ValueError(
                f"{what}[{position}] = {int(values[index])} is outside the int32 range"
            )
    return numpy.ascontiguousarray(values, dtype=numpy.int32)


def _sized_items(items, width, what, shape):
    """(index, item) for every item of the iterator `items`, each checked to
    hold `width` entries (a string or bytes never does); the error names the
    item as `what` and says it is not a `shape`."""
    for index, item in enumerate(items):
        try:
            size = len(item)
        except TypeError:
            size = None
        if size != width or isinstance(item, (str, bytes)):
            raise ValueError(f"{what} {index} is {item!r}, not a {shape}")
        yield index, item


def _counted(flat, width, what):
    """(count, buffer) of the records of `width` int32 fields in `flat`,
    checked to be countable in int32; buffer is None when there are none."""
    count = len(flat) // width
    if count > _INT32_MAX:
        raise ValueError(f"{count} {what} are more than int32 can count")
    return count, (flat if count else None)


def _edge_buffer(edges, n, matrix_entry_point=None):
    """(count, buffer) of the edges as Edge records; `buffer` keeps the
    memory alive for the call and is None when there are no edges. With
    `matrix_entry_point`, a 3 x 3 array for n = 3, which could as well be a
    cost matrix, is refused with a pointer to that function."""
    if edges is None:
        raise TypeError(
            "edges must be a sequence of (left, right, cost) triples or an (m, 3) "
            "integer NumPy array, not None"
        )
    values = _numpy_array(edges)
    if values is not None:
        if values.ndim != 2 or values.shape[1] != 3:
            raise ValueError(f"edges must have shape (m, 3), not {values.shape}")
        if matrix_entry_point and values.shape == (3, 3) and n == 3:
            raise ValueError(
                "edges is a 3 x 3 array with n = 3: it reads both as three (left, right, "
                f"cost) edges and as a 3 x 3 cost matrix. For a cost matrix call "
                f"graphopt.{matrix_entry_point}(cost_matrix); for three edges pass "
                "edges.tolist()"
            )
        converted = _checked_numpy_int32(values, "edges", bool_allowed=False)
        if converted is not None:
            count = converted.shape[0]
            if count > _INT32_MAX:
                raise ValueError(f"{count} edges are more than int32 can count")
            if count == 0:
                return 0, None
            return count, converted
        edges = values.tolist()

    try:
        edges = iter(edges)
    except TypeError:
        raise TypeError(
            "edges must be a sequence of (left, right, cost) triples or an (m, 3) "
            f"integer NumPy array, not {type(edges).__name__}"
        ) from None
    flat = _array.array(_INT32_CODE)
    for index, edge in _sized_items(edges, 3, "edge", "(left, right, cost) triple"):
        for field, value in zip(("left", "right", "cost"), edge):
            flat.append(_int32(value, f"edge {index} {field}"))
    return _counted(flat, 3, "edges")


def _edge_pointer(buffer):
    """The argument for `const Edge* edges`; `buffer` must outlive the call."""
    if buffer is None:
        return None
    if isinstance(buffer, _array.array):
        return (_native.Edge * (len(buffer) // 3)).from_buffer(buffer)
    return buffer.ctypes.data_as(_native._EDGE_POINTER)


def _solve(export_name, n, edges, matrix_entry_point=None):
    n = _node_count(n)
    count, buffer = _edge_buffer(edges, n, matrix_entry_point)
    function = library().export(export_name)
    result = (_ctypes.c_int32 * n)()
    if function(n, count, _edge_pointer(buffer), result) != 1:
        return None
    return list(result)


def perfect_matching(n, edges):
    """Minimum-weight perfect matching of n left and n right nodes.

    `edges` holds (left, right, cost) triples. Returns the list whose entry i
    is the right node matched to left node i, or None when no perfect
    matching exists (n = 0 included). Edges with an endpoint outside
    0 .. n-1 are ignored, as are repeated pairs beyond the cheapest one.
    For a cost matrix, use linear_sum_assignment (dense) or
    min_weight_full_bipartite_matching (SciPy sparse); a 3 x 3 NumPy array
    with n = 3, which reads both ways, is refused with ValueError (pass
    three edges as a list).
    """
    return _solve("HungarianMinimumWeightPerfectMatching", n, edges, "linear_sum_assignment")


def hamiltonian_path(n, edges):
    """Low-cost Hamiltonian path through nodes 0 .. n-1 ending at node n-1.

    An edge (i, j, cost) says that node j may directly follow node i. Returns
    the successor list (entry i is the node that follows node i; the entry
    of node n-1 is the first node of the path), or None when no solution was
    found. path_order turns the successor list into the nodes in order.
    """
    return _solve("HungarianMinimumWeightHamiltonianPath", n, edges)


def path_order(successors):
    """The nodes of a successor list in path order, ending at the last node.

    The path starts at successors[n-1] and follows the links until it comes
    back to node n-1. Raises ValueError when the list is not a permutation of
    0 .. n-1, or when its links form several cycles, so that the one through
    node n-1 misses some nodes.
    """
    links = [_int32(value, f"successors[{index}]") for index, value in enumerate(successors)]
    n = len(links)
    has_predecessor = bytearray(n)
    for node, successor in enumerate(links):
        if not 0 <= successor < n:
            raise ValueError(f"successors[{node}] = {successor} is not a node of 0 .. {n - 1}")
        if has_predecessor[successor]:
            raise ValueError(f"node {successor} follows more than one node")
        has_predecessor[successor] = 1
    if n == 0:
        return []
    last = n - 1
    order = []
    node = links[last]
    while node != last:
        order.append(node)
        node = links[node]
    order.append(last)
    if len(order) != n:
        raise ValueError(
            f"the links form several cycles: the one through node {last} "
            f"visits {len(order)} of {n} nodes"
        )
    return order


def _check_matrix_size(n):
    # n crosses the C interface as an int32; the library's offsets into the
    # n x n matrices are 64-bit, so n * n itself may pass the int32 range
    if n > _INT32_MAX:
        raise ValueError(f"n = {n}: more nodes than int32 can count")


def _constraint_buffer(constraints):
    """(n, buffer) of an n x n constraint matrix as row-major int32."""
    values = _numpy_array(constraints)
    if values is not None:
        if values.ndim != 2 or values.shape[0] != values.shape[1]:
            raise ValueError(f"constraints must be a square n x n matrix, not {values.shape}")
        _check_matrix_size(values.shape[0])
        converted = _checked_numpy_int32(values, "constraints", bool_allowed=True)
        if converted is not None:
            return values.shape[0], converted
        constraints = values.tolist()

    if not hasattr(constraints, "__len__"):
        constraints = list(constraints)
    n = len(constraints)
    _check_matrix_size(n)
    flat = _array.array(_INT32_CODE)
    for i, row in enumerate(constraints):
        try:
            size = len(row)
        except TypeError:
            raise ValueError(f"constraints row {i} is {row!r}, not a row of {n} values") from None
        if size != n or isinstance(row, (str, bytes)):
            raise ValueError(f"constraints row {i} has {size} values; a square matrix needs {n}")
        for j, value in enumerate(row):
            flat.append(_int32(value, f"constraints[{i}][{j}]"))
    if len(flat) != n * n:
        rows = len(flat) // max(n, 1)
        raise ValueError(f"constraints has {rows} rows; a square matrix needs {n}")
    return n, flat


def potential_successors(constraints):
    """Pairs (i, j) for which node j may come directly after node i.

    `constraints` is an n x n matrix (nested lists or a 2-D NumPy array); a
    nonzero entry at row i, column j says that node i must come before node
    j. The constraints are expected to be acyclic. Returns the marked pairs
    as (i, j) tuples in row-major order.
    """
    n, buffer = _constraint_buffer(constraints)
    function = library().export("IdentifyPotentialSuccessorsFromTopologicalConstraints")
    if isinstance(buffer, _array.array):
        int32_array = _ctypes.c_int32 * (n * n)
        successors = _array.array(_INT32_CODE, bytes(4 * n * n))
        function(n, int32_array.from_buffer(buffer), int32_array.from_buffer(successors))
        return [divmod(index, n) for index, mark in enumerate(successors) if mark]
    # a NumPy matrix: the marks are gathered by NumPy too
    numpy = _sys.modules["numpy"]
    successors = numpy.zeros(n * n, dtype=numpy.int32)
    pointer = _native._INT32_POINTER
    function(n, buffer.ctypes.data_as(pointer), successors.ctypes.data_as(pointer))
    return [divmod(int(index), n) for index in numpy.flatnonzero(successors)]


def _pair_buffer(precedences, n):
    """(count, buffer) of (before, after) pairs as int32, checked to name two
    different nodes of 0 .. n-1; buffer is None when there are none."""
    if precedences is None:
        return 0, None
    values = _numpy_array(precedences)
    if values is not None:
        if values.ndim != 2 or values.shape[1] != 2:
            if values.size == 0:
                return 0, None
            raise ValueError(f"precedences must have shape (k, 2), not {values.shape}")
        if values.dtype.kind not in "iuO":
            raise TypeError(f"precedences must hold integers, not {values.dtype}")
        precedences = values.tolist()
    try:
        pairs = iter(precedences)
    except TypeError:
        raise TypeError(
            "precedences must be a sequence of (before, after) pairs, not "
            f"{type(precedences).__name__}"
        ) from None
    flat = _array.array(_INT32_CODE)
    for index, pair in _sized_items(pairs, 2, "precedence", "(before, after) pair"):
        before = _int32(pair[0], f"precedence {index} before")
        after = _int32(pair[1], f"precedence {index} after")
        for node in (before, after):
            if not 0 <= node < n:
                raise ValueError(
                    f"precedence {index} = {tuple(pair)!r} names node {node}, "
                    f"not a node of 0 .. {n - 1}"
                )
        if before == after:
            raise ValueError(f"precedence {index} = {tuple(pair)!r} names one node twice")
        flat.append(before)
        flat.append(after)
    return _counted(flat, 2, "precedences")


def _int32_pointer(buffer):
    if buffer is None:
        return None
    return (_ctypes.c_int32 * len(buffer)).from_buffer(buffer)


def _effort(effort):
    effort = _int32(effort, "effort")
    if effort < 0:
        raise ValueError(f"effort = {effort} is negative")
    return effort


def _improve(n, count, edge_buffer, pairs, pair_buffer, effort, start):
    function = library().export("ImproveHamiltonianPath")
    links = (_ctypes.c_int32 * n)(*start)
    if (
        function(
            n,
            count,
            _edge_pointer(edge_buffer),
            pairs,
            _int32_pointer(pair_buffer),
            effort,
            links,
        )
        != 1
    ):
        return None
    return list(links)


def improve_path(n, edges, successors, precedences=None, effort=DEFAULT_EFFORT):
    """Improves a Hamiltonian path through nodes 0 .. n-1 ending at node n-1.

    `edges` are (i, j, cost) triples as for hamiltonian_path. `successors` is
    a successor list as hamiltonian_path returns it (entry i the node after
    node i, the entry of node n-1 the first node): a path, links that form
    several cycles (they are merged), anything else of n int32 values (the
    library then builds a start of its own), or None for that. `precedences`
    holds (before, after) pairs: node `before` must come somewhere before
    node `after`. `effort` >= 0 sets the work: 0 descends to a local optimum,
    more searches longer, and every effort returns (include/graphopt.h,
    ImproveHamiltonianPath, states the contract). Costs count every link, the
    one from node n-1 back to the first included.

    Returns the improved successor list: one path of edges through all nodes
    that keeps every precedence, never costlier than `successors` when that
    was such a path; or None when none was found (cyclic precedences, or
    precedences that put node n-1 before another, included). A pair naming a
    node outside 0 .. n-1 or one node twice raises ValueError. path_order
    turns the result into the nodes in order.
    """
    n = _node_count(n)
    count, edge_buffer = _edge_buffer(edges, n)
    pairs, pair_buffer = _pair_buffer(precedences, n)
    effort = _effort(effort)
    if successors is None:
        start = [-1] * n
    else:
        start = [_int32(value, f"successors[{index}]") for index, value in enumerate(successors)]
        if len(start) != n:
            raise ValueError(f"successors has {len(start)} entries, not n = {n}")
    return _improve(n, count, edge_buffer, pairs, pair_buffer, effort, start)


def sequence(cost_matrix, precedences=None, effort=DEFAULT_EFFORT):
    """An order of all nodes of an n x n cost matrix, ending at node n-1, that
    keeps every precedence and costs little.

    cost_matrix[i][j] is the cost of node j directly after node i (nested
    lists with None where j may not follow i, or a 2-D integer NumPy array);
    the diagonal is ignored. The link from node n-1 back to the first node
    is costed like the others: make row n-1 zero when any node may begin.
    `precedences` are (before, after) pairs. The order is
    ImproveHamiltonianPath's on the matrix's edges and the precedences, at
    `effort`, from a start of the library's own.

    Returns the nodes in order, the last one n-1 (so [0] for one node and []
    for none), or None when no order was found.
    """
    rows = _numpy_array(cost_matrix)
    if rows is not None:
        if rows.ndim != 2 or rows.shape[0] != rows.shape[1]:
            raise ValueError(f"cost_matrix must be square, not {rows.shape}")
        rows = rows.tolist()
    else:
        rows = [list(row) for row in cost_matrix]
    n = _node_count(len(rows))
    edges = []
    for i, row in enumerate(rows):
        if len(row) != n:
            raise ValueError(f"cost_matrix row {i} has {len(row)} entries; a square matrix needs {n}")
        for j, cost in enumerate(row):
            if i != j and cost is not None:
                edges.append((i, j, _int32(cost, f"cost_matrix[{i}][{j}]")))
    pairs, pair_buffer = _pair_buffer(precedences, n)
    effort = _effort(effort)
    if n < 2:
        # one node is its own order, whatever the costs (no pair can name
        # it twice); the library's path routines start at two nodes
        return list(range(n))
    count, edge_buffer = _edge_buffer(edges, n)
    successors = _improve(n, count, edge_buffer, pairs, pair_buffer, effort, [-1] * n)
    return None if successors is None else path_order(successors)
