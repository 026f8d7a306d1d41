"""Python binding of graphopt, combinatorial optimisation on weighted graphs.

Pure Python over ctypes: it loads the graphopt shared library (see
graphopt._native for where it is looked for) and calls its C exports.

    import graphopt
    graphopt.perfect_matching(2, [(0, 1, 3), (1, 0, 4), (0, 0, 9)])  # [1, 0]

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
import sys as _sys

from . import _native
from ._matrix import linear_sum_assignment, min_weight_full_bipartite_matching
from ._native import INT32_MAX as _INT32_MAX
from ._native import INT32_MIN as _INT32_MIN
from ._native import LibraryNotFoundError, MAGIC_NUMBER

__all__ = [
    "LibraryNotFoundError",
    "MAGIC_NUMBER",
    "hamiltonian_path",
    "library",
    "linear_sum_assignment",
    "min_weight_full_bipartite_matching",
    "path_order",
    "perfect_matching",
    "potential_successors",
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
    for index, edge in enumerate(edges):
        try:
            size = len(edge)
        except TypeError:
            size = None
        if size != 3 or isinstance(edge, (str, bytes)):
            raise ValueError(f"edge {index} is {edge!r}, not a (left, right, cost) triple")
        for field, value in zip(("left", "right", "cost"), edge):
            flat.append(_int32(value, f"edge {index} {field}"))
    count = len(flat) // 3
    if count > _INT32_MAX:
        raise ValueError(f"{count} edges are more than int32 can count")
    return count, (flat if count else None)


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
