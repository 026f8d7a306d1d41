# SPDX-License-Identifier: MIT
"""Tests of the cost-matrix entry points linear_sum_assignment and
min_weight_full_bipartite_matching beyond SciPy's own tests (which
run_scipy_tests.py runs against them): exactness, the scaling bound,
rectangular reductions, SciPy's return types, and the smaller checks of
the edge-list functions."""

import itertools
import math
import random
import warnings

import pytest

import graphopt

numpy = pytest.importorskip("numpy")


def brute_force(matrix, maximize=False):
    """The optimum of a small matrix (nested lists, None for a forbidden
    entry) over every matching of its short side, exact in Python numbers,
    or None when there is none."""
    rows = len(matrix)
    columns = len(matrix[0]) if rows else 0
    if rows > columns:
        matrix = [list(column) for column in zip(*matrix)]
        rows, columns = columns, rows
    best = None
    for chosen in itertools.permutations(range(columns), rows):
        entries = [matrix[i][j] for i, j in enumerate(chosen)]
        if any(entry is None for entry in entries):
            continue
        total = sum(entries)
        if best is None or (total > best if maximize else total < best):
            best = total
    return best


def total_of(matrix, row_ind, col_ind):
    return sum(matrix[i][j] for i, j in zip(row_ind.tolist(), col_ind.tolist()))


def check_matching(matrix, row_ind, col_ind):
    rows, columns = len(matrix), len(matrix[0])
    assert len(row_ind) == len(col_ind) == min(rows, columns)
    assert row_ind.tolist() == sorted(set(row_ind.tolist()))
    assert len(set(col_ind.tolist())) == len(col_ind)
    assert all(matrix[i][j] is not None for i, j in zip(row_ind.tolist(), col_ind.tolist()))


def as_array(matrix, dtype, forbidden):
    return numpy.array(
        [[forbidden if entry is None else entry for entry in row] for row in matrix], dtype=dtype
    )


def solve_against_brute_force(matrix, maximize):
    """Solves `matrix` (None for a missing entry) as a float64 array and checks
    that the result is a matching. Returns (brute-force optimum, row_ind,
    col_ind), or None when there is no matching, after checking that the call
    says so."""
    values = as_array(matrix, numpy.float64, -math.inf if maximize else math.inf)
    expected = brute_force(matrix, maximize)
    if expected is None:
        with pytest.raises(ValueError, match="cost matrix is infeasible"):
            graphopt.linear_sum_assignment(values, maximize=maximize)
        return None
    row_ind, col_ind = graphopt.linear_sum_assignment(values, maximize=maximize)
    check_matching(matrix, row_ind, col_ind)
    return expected, row_ind, col_ind


# exact costs: the optimum equals the brute-force one in exact arithmetic,
# where float64 (and so SciPy) could not even tell some of the costs apart
EXACT_CASES = [
    # (name, matrix, dtype)
    ("int32 extremes", [[-(2**31), 2**31 - 1], [2**31 - 1, -(2**31)]], numpy.int64),
    ("spread exactly 2^32 - 1", [[2**40, 2**40 + 2**32 - 1, 7 + 2**40], [2**40 + 5, 2**40, 2**40 + 2**32 - 1]], numpy.int64),
    ("int64 near the top", [[2**62, 2**62 + 1, 2**62 + 3], [2**62 + 1, 2**62 + 3, 2**62], [2**62 + 2, 2**62, 2**62 + 1]], numpy.int64),
    ("int64 extremes, small spread", [[2**63 - 1, 2**63 - 2], [2**63 - 3, 2**63 - 1]], numpy.int64),
    ("uint64 beyond int64", [[2**64 - 1, 2**64 - 2], [2**64 - 4, 2**64 - 1]], numpy.uint64),
    ("int8", [[-128, 127, 0], [5, -128, 127]], numpy.int8),
    ("bool", [[True, False, True], [False, True, True]], numpy.bool_),
    ("binary fractions", [[0.5, 0.25, 1.75], [0.125, 2.5, 0.375], [1.0, 0.625, 0.0]], numpy.float64),
    ("large integral floats", [[1e15 + 1, 1e15 + 2], [1e15 + 3, 1e15 + 5]], numpy.float64),
    ("multiples of 2^900", [[2.0**950, 3 * 2.0**900], [2.0**901, 2.0**950 + 2.0**940]], numpy.float64),
    ("float32 quarters", [[0.25, 0.75, 1.5], [2.0, -0.5, 0.25]], numpy.float32),
]


@pytest.mark.parametrize("name, matrix, dtype", EXACT_CASES, ids=[case[0] for case in EXACT_CASES])
@pytest.mark.parametrize("maximize", [False, True])
@pytest.mark.parametrize("transpose", [False, True])
def test_exact_costs_give_the_exact_optimum(name, matrix, dtype, maximize, transpose):
    values = numpy.array(matrix, dtype=dtype)
    exact = [[int(x) if dtype not in (numpy.float64, numpy.float32) else float(x) for x in row] for row in values.tolist()]
    if transpose:
        values = values.T
        exact = [list(column) for column in zip(*exact)]
    row_ind, col_ind = graphopt.linear_sum_assignment(values, maximize=maximize)
    check_matching(exact, row_ind, col_ind)
    expected = brute_force(exact, maximize)
    if dtype in (numpy.float64, numpy.float32):
        # the sums of these binary fractions are exact in Python floats too
        assert math.fsum(exact[i][j] for i, j in zip(row_ind, col_ind)) == expected
    else:
        assert total_of(exact, row_ind, col_ind) == expected


def test_other_floats_are_scaled_within_the_stated_bound():
    generator = random.Random(5)
    for trial in range(300):
        rows, columns = generator.randint(1, 5), generator.randint(1, 5)
        scale = 10.0 ** generator.randint(-12, 12)
        matrix = [
            [None if generator.random() < 0.15 else generator.uniform(-1, 1) * scale for _ in range(columns)]
            for _ in range(rows)
        ]
        maximize = generator.random() < 0.5
        solved = solve_against_brute_force(matrix, maximize)
        if solved is None:
            continue
        expected, row_ind, col_ind = solved
        case = f"matrix={matrix!r}, maximize={maximize}"
        finite = [entry for row in matrix for entry in row if entry is not None]
        bound = min(rows, columns) * (max(finite) - min(finite)) / (2**32 - 1)
        error = abs(total_of(matrix, row_ind, col_ind) - expected)
        # the bound, and float64's own rounding of the sums
        assert error <= bound * (1 + 1e-9) + 1e-12 * scale * min(rows, columns), case


def test_rectangular_matrices_of_every_shape_are_optimal():
    # both ways of squaring: dummy rows for near-square shapes, the mirror
    # copy for wide ones
    generator = random.Random(3)
    for trial in range(400):
        rows, columns = generator.randint(1, 4), generator.randint(1, 9)
        if generator.random() < 0.5:
            rows, columns = columns, rows
        matrix = [
            [None if generator.random() < 0.3 else generator.randint(-9, 9) for _ in range(columns)]
            for _ in range(rows)
        ]
        maximize = generator.random() < 0.5
        solved = solve_against_brute_force(matrix, maximize)
        if solved is None:
            continue
        expected, row_ind, col_ind = solved
        case = f"matrix={matrix!r}, maximize={maximize}"
        assert total_of(matrix, row_ind, col_ind) == expected, case


def test_wide_matrix_with_one_cheapest_column_for_every_row():
    # every row's cheapest entries lie in the same three columns: the
    # entries each row keeps must still hold the optimum
    rows, columns = 5, 12
    matrix = [[(1 if j < 3 else 50 + (i * 7 + j * 3) % 11) for j in range(columns)] for i in range(rows)]
    row_ind, col_ind = graphopt.linear_sum_assignment(numpy.array(matrix))
    check_matching(matrix, row_ind, col_ind)
    assert total_of(matrix, row_ind, col_ind) == brute_force(matrix)


def test_returns_int64_arrays_with_rows_ascending():
    row_ind, col_ind = graphopt.linear_sum_assignment([[5, 1], [1, 5], [3, 3]])
    assert row_ind.dtype == numpy.int64 and col_ind.dtype == numpy.int64
    assert row_ind.tolist() == [0, 1] and col_ind.tolist() == [1, 0]
    for shape in [(0, 0), (0, 4), (3, 0)]:
        row_ind, col_ind = graphopt.linear_sum_assignment(numpy.empty(shape))
        assert row_ind.shape == col_ind.shape == (0,) and row_ind.dtype == numpy.int64


@pytest.mark.parametrize(
    "matrix, maximize, error, message",
    [
        ([1, 2, 3], False, ValueError, "expected a matrix"),
        ([[math.nan, 1]], False, ValueError, "contains invalid numeric entries"),
        ([[-math.inf, 1]], False, ValueError, "contains invalid numeric entries"),
        ([[math.inf, 1]], True, ValueError, "contains invalid numeric entries"),
        ([[math.inf, math.inf], [1, 2]], False, ValueError, "cost matrix is infeasible"),
        ([[-math.inf, 2], [-math.inf, 1]], True, ValueError, "cost matrix is infeasible"),
        (numpy.array([["a", "b"]]), False, TypeError, "Cannot cast array data"),
        (numpy.array([[1j, 2]]), False, TypeError, "Cannot cast array data"),
    ],
)
def test_errors_are_scipys(matrix, maximize, error, message):
    with pytest.raises(error, match=message):
        graphopt.linear_sum_assignment(matrix, maximize=maximize)


def test_a_wide_matrix_is_one_call_of_a_small_graph(monkeypatch):
    # 500 x 2000: each row keeps its 500 cheapest entries, so the library
    # sees at most 2 * 500^2 + 2000 edges (mirror) instead of 2000^2
    from graphopt import _matrix

    calls = []
    solve = _matrix._perfect_matching

    def counted(np, n, edges):
        calls.append((n, edges.shape[0]))
        return solve(np, n, edges)

    monkeypatch.setattr(_matrix, "_perfect_matching", counted)
    values = numpy.random.default_rng(2).random((500, 2000))
    row_ind, col_ind = graphopt.linear_sum_assignment(values)
    assert len(calls) == 1
    n, edge_count = calls[0]
    assert edge_count <= 2 * 500 * 500 + 2000
    assert len(set(col_ind.tolist())) == 500


# sparse matrices


@pytest.fixture
def sparse():
    return pytest.importorskip("scipy.sparse")


def test_infeasible_rectangular_sparse_input_is_answered_at_once(sparse):
    # SciPy 1.10.1's min_weight_full_bipartite_matching never returns on
    # this input: row 1 has no edge
    for matrix in ([[0, 1, 1, 0], [0, 0, 0, 0]], [[0, 0], [1, 0], [1, 0], [0, 0]]):
        with pytest.raises(ValueError, match="no full matching exists"):
            graphopt.min_weight_full_bipartite_matching(sparse.csr_matrix(matrix))


def test_sparse_results_have_scipys_dtypes(sparse):
    wide = sparse.csr_matrix([[9, 1, 5], [1, 9, 5]])
    row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(wide)
    assert (row_ind.dtype, col_ind.dtype) == (numpy.int64, numpy.int32)
    assert row_ind.tolist() == [0, 1] and col_ind.tolist() == [1, 0]
    tall = sparse.csc_matrix([[9, 1], [1, 9], [5, 5]])
    row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(tall)
    assert (row_ind.dtype, col_ind.dtype) == (numpy.int32, numpy.int64)
    assert row_ind.tolist() == [0, 1] and col_ind.tolist() == [1, 0]
    row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(sparse.coo_matrix((3, 0)))
    assert (row_ind.dtype, col_ind.dtype) == (numpy.int32, numpy.int64) and row_ind.size == 0


def test_sparse_explicit_zeros_are_dropped_with_a_warning(sparse):
    # the explicit zero at (0, 1) would be the only cheap way
    graph = sparse.csr_matrix(([5, 0, 5, 9], [0, 1, 1, 0], [0, 2, 4]), shape=(2, 2))
    with pytest.warns(UserWarning, match="explicit zero weights are removed"):
        row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(graph)
    assert col_ind.tolist() == [0, 1]


def test_sparse_weights(sparse):
    # duplicates of a COO matrix are summed, as converting it does
    # (the (0, 0) entry is 3 + 3: 6 + 4 > 5 + 3; a single 3 would win)
    graph = sparse.coo_matrix(([3, 3, 5, 3, 4], ([0, 0, 0, 1, 1], [0, 0, 1, 0, 1])), shape=(2, 2))
    assert graphopt.min_weight_full_bipartite_matching(graph)[1].tolist() == [1, 0]
    assert graphopt.min_weight_full_bipartite_matching(graph, maximize=True)[1].tolist() == [0, 1]
    # inf forbids an entry when minimising; NaN is refused
    graph = sparse.csr_matrix([[math.inf, 1.0], [1.0, 5.0]])
    assert graphopt.min_weight_full_bipartite_matching(graph)[1].tolist() == [1, 0]
    with pytest.raises(ValueError, match="invalid numeric entries"):
        graphopt.min_weight_full_bipartite_matching(sparse.csr_matrix([[math.nan, 1.0], [1.0, 5.0]]))


@pytest.mark.parametrize("make", ["dense", "list", "lil"])
def test_sparse_entry_point_takes_only_csr_csc_coo(sparse, make):
    matrix = [[1, 2], [3, 4]]
    given = {"dense": numpy.array(matrix), "list": matrix, "lil": sparse.lil_matrix(matrix)}[make]
    with pytest.raises(TypeError, match="graph must be in CSC, CSR, or COO format"):
        graphopt.min_weight_full_bipartite_matching(given)


def test_sparse_and_dense_agree(sparse):
    generator = numpy.random.default_rng(8)
    for _ in range(60):
        rows, columns = generator.integers(1, 12, 2)
        graph = sparse.random(rows, columns, density=0.4, random_state=generator, format="csr")
        graph.data = numpy.rint(graph.data * 20) + 1
        dense = numpy.full(graph.shape, numpy.inf)
        dense[graph.nonzero()] = graph.data
        try:
            expected = dense[graphopt.linear_sum_assignment(dense)].sum()
        except ValueError:
            with pytest.raises(ValueError):
                graphopt.min_weight_full_bipartite_matching(graph)
            continue
        row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(graph)
        assert dense[row_ind, col_ind].sum() == expected


# the edge-list functions


def test_dir_shows_the_public_api_only():
    assert dir(graphopt) == sorted(graphopt.__all__ + ["__version__"])
    for name in ("array", "ctypes", "operator", "sys"):
        assert name not in dir(graphopt)


def test_bool_is_no_cost():
    with pytest.raises(TypeError, match="edge 0 cost must be an integer, not bool"):
        graphopt.perfect_matching(1, [(0, 0, True)])
    with pytest.raises(TypeError, match="edges must hold integers, not bool"):
        graphopt.perfect_matching(1, numpy.array([[0, 0, 1]], dtype=bool))


def test_edges_none_is_named():
    with pytest.raises(TypeError, match=r"edges must be a sequence of \(left, right, cost\) triples .* not None"):
        graphopt.perfect_matching(2, None)
    with pytest.raises(TypeError, match="not int"):
        graphopt.hamiltonian_path(2, 5)


def test_numpy_range_error_names_the_element():
    edges = numpy.array([[0, 0, 1], [1, 1, 2**31]], dtype=numpy.int64)
    with pytest.raises(ValueError, match=r"edges\[1, 2\] = 2147483648 is outside the int32 range"):
        graphopt.perfect_matching(2, edges)


def test_a_square_array_is_refused_only_where_it_reads_both_ways():
    matrix = numpy.array([[4, 1, 3], [2, 0, 5], [3, 2, 2]])
    with pytest.raises(ValueError, match="linear_sum_assignment"):
        graphopt.perfect_matching(3, matrix)
    # other node counts, and lists, are edges
    assert graphopt.perfect_matching(2, numpy.array([[0, 0, 1], [1, 1, 1], [0, 1, 5]])) == [0, 1]
    assert graphopt.perfect_matching(3, [[0, 1, 1], [1, 2, 1], [2, 0, 1]]) == [1, 2, 0]
    assert graphopt.hamiltonian_path(3, numpy.array([[0, 1, 1], [1, 2, 1], [2, 0, 0]])) == [1, 2, 0]
