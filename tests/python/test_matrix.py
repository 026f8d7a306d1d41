# SPDX-License-Identifier: MIT
"""Tests of the cost-matrix entry points linear_sum_assignment and
min_weight_full_bipartite_matching beyond SciPy's own tests (which
run_scipy_tests.py runs against them): exact optima on integer costs of
every dtype, SciPy's optimum on floats of every magnitude, rectangular
shapes, the array layouts and dtypes the compiled module reads, SciPy's
return types and errors, and the smaller checks of the edge-list
functions."""

import itertools
import math
import os
import random
import subprocess
import sys
import textwrap
import threading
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
    # one unit decides, among costs a double rounds to the same value
    ("beyond 2^53, one unit apart", [[2**60 + 1, 2**60], [2**60, 2**60 + 2]], numpy.int64),
    ("int64 extremes, full spread", [[-(2**63), 2**63 - 1, 0], [2**63 - 1, -(2**63), 2**62], [0, 2**62, -(2**63)]], numpy.int64),
    ("uint64 across 2^63", [[2**63 - 1, 2**63], [2**63 + 1, 2**63 - 1]], numpy.uint64),
    ("uint64 full spread", [[0, 2**64 - 1, 5], [2**64 - 1, 0, 2**63], [7, 2**63, 0]], numpy.uint64),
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


# floats are solved in float64 as they are: SciPy's optimum on every
# magnitude, with penalties far above the other costs and with forbidden
# entries, where scaling to integers once lost the optimum
MAGNITUDES = [1e-300, 1e-200, 1e-100, 1e-10, 1.0, 1e10, 1e100, 1e200, 1e300]
PENALTIES = [None, 1e9, 1e12]


def random_costs(generator, rows, columns, magnitude, penalty, forbidden, signed):
    """A float64 matrix of uniform costs times `magnitude` (signed or not),
    5 % of them raised to `penalty` times `magnitude` when that is finite,
    and `forbidden` of them +inf."""
    low = -1.0 if signed else 0.0
    matrix = generator.uniform(low, 1.0, (rows, columns)) * magnitude
    if penalty is not None and penalty * magnitude < 1e308:
        matrix[generator.random((rows, columns)) < 0.05] = penalty * magnitude
    matrix[generator.random((rows, columns)) < forbidden] = math.inf
    return matrix


def matching_total(matrix, row_ind, col_ind):
    """The exact sum, rounded once, and the sum of magnitudes, of the chosen
    entries."""
    chosen = [float(matrix[i, j]) for i, j in zip(row_ind.tolist(), col_ind.tolist())]
    return math.fsum(chosen), math.fsum(abs(x) for x in chosen)


@pytest.mark.parametrize("magnitude", MAGNITUDES)
@pytest.mark.parametrize("penalty", PENALTIES)
def test_floats_of_every_magnitude_give_scipys_optimum(magnitude, penalty):
    optimize = pytest.importorskip("scipy.optimize")
    generator = numpy.random.default_rng(int(math.log10(magnitude)) + 400 + int(penalty or 0) % 97)
    for trial in range(24):
        rows, columns = [(12, 12), (7, 19), (19, 7), (30, 30), (1, 9), (9, 1)][trial % 6]
        maximize = trial % 4 >= 2
        forbidden = 0.1 if trial % 3 == 0 else 0.0
        matrix = random_costs(generator, rows, columns, magnitude, penalty, forbidden, signed=trial % 5 == 0)
        if maximize:
            matrix = numpy.where(numpy.isinf(matrix), -math.inf, -matrix)
        case = f"{rows}x{columns} magnitude={magnitude} penalty={penalty} maximize={maximize} trial={trial}"
        with warnings.catch_warnings():
            warnings.simplefilter("error")  # no NumPy warning reaches the caller
            try:
                expected = optimize.linear_sum_assignment(matrix, maximize=maximize)
            except ValueError:
                with pytest.raises(ValueError, match="cost matrix is infeasible"):
                    graphopt.linear_sum_assignment(matrix, maximize=maximize)
                continue
            row_ind, col_ind = graphopt.linear_sum_assignment(matrix, maximize=maximize)
        assert row_ind.tolist() == sorted(set(row_ind.tolist())), case
        assert len(set(col_ind.tolist())) == len(col_ind) == min(rows, columns), case
        total, size = matching_total(matrix, row_ind, col_ind)
        scipy_total, scipy_size = matching_total(matrix, *expected)
        assert math.isfinite(total), case
        assert abs(total - scipy_total) <= 1e-12 * max(size, scipy_size), case


def test_small_floats_are_optimal_against_brute_force():
    # all magnitudes, mixed signs, forbidden entries, every small shape
    generator = random.Random(5)
    for trial in range(300):
        rows, columns = generator.randint(1, 5), generator.randint(1, 5)
        scale = 10.0 ** generator.randint(-300, 300)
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
        chosen = [matrix[i][j] for i, j in zip(row_ind.tolist(), col_ind.tolist())]
        # float64's own rounding of the sums, nothing more
        assert abs(math.fsum(chosen) - expected) <= 1e-12 * math.fsum(abs(x) for x in chosen), case


def test_large_int64_costs_are_exact_against_brute_force():
    # costs beyond 2^53, where float64 rounds them, some of them apart by
    # a few units only: only exact arithmetic finds the optimum
    generator = random.Random(11)
    for trial in range(200):
        rows, columns = generator.randint(1, 5), generator.randint(1, 5)
        base = generator.choice([2**53, 2**60, -(2**62), 2**62])
        spread = generator.choice([4, 1000, 2**40, 2**61])
        matrix = [[base + generator.randrange(spread) for _ in range(columns)] for _ in range(rows)]
        maximize = generator.random() < 0.5
        values = numpy.array(matrix, dtype=numpy.int64)
        row_ind, col_ind = graphopt.linear_sum_assignment(values, maximize=maximize)
        check_matching(matrix, row_ind, col_ind)
        case = f"matrix={matrix!r}, maximize={maximize}"
        assert total_of(matrix, row_ind, col_ind) == brute_force(matrix, maximize), case


def test_rectangular_matrices_of_every_shape_are_optimal():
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
    # every row's cheapest entries lie in the same three columns
    rows, columns = 5, 12
    matrix = [[(1 if j < 3 else 50 + (i * 7 + j * 3) % 11) for j in range(columns)] for i in range(rows)]
    row_ind, col_ind = graphopt.linear_sum_assignment(numpy.array(matrix))
    check_matching(matrix, row_ind, col_ind)
    assert total_of(matrix, row_ind, col_ind) == brute_force(matrix)


# the arrays the compiled module reads: every dtype it takes and every layout
# NumPy hands it, each converted without touching the caller's array
BASE = [[7, 3, 9, 4], [2, 8, 6, 1], [5, 5, 2, 8]]
LAYOUTS = {
    "C order": lambda a: a,
    "Fortran order": numpy.asfortranarray,
    "transposed view": lambda a: a.T.copy().T,
    "strided view": lambda a: numpy.repeat(a, 2, axis=1)[:, ::2],
    "read-only": lambda a: _read_only(a),
    "swapped byte order": lambda a: a.astype(a.dtype.newbyteorder()),
    "numpy.matrix": numpy.asmatrix,
}
DTYPES = [
    numpy.int8, numpy.int16, numpy.int32, numpy.int64,
    numpy.uint8, numpy.uint16, numpy.uint32, numpy.uint64,
    numpy.float16, numpy.float32, numpy.float64,
]


def _read_only(array):
    array = array.copy()
    array.flags.writeable = False
    return array


@pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")
@pytest.mark.parametrize("dtype", DTYPES, ids=[numpy.dtype(d).name for d in DTYPES])
@pytest.mark.parametrize("layout", list(LAYOUTS), ids=list(LAYOUTS))
@pytest.mark.parametrize("transpose", [False, True], ids=["wide", "tall"])
def test_every_dtype_and_layout_gives_the_optimum(dtype, layout, transpose):
    matrix = [list(column) for column in zip(*BASE)] if transpose else BASE
    values = LAYOUTS[layout](numpy.array(matrix, dtype=dtype))
    before = values.copy()
    for maximize in (False, True):
        row_ind, col_ind = graphopt.linear_sum_assignment(values, maximize=maximize)
        assert row_ind.dtype == col_ind.dtype == numpy.int64
        check_matching(matrix, row_ind, col_ind)
        assert total_of(matrix, row_ind, col_ind) == brute_force(matrix, maximize)
    assert numpy.array_equal(numpy.asarray(values), numpy.asarray(before))
    assert values.dtype == before.dtype


@pytest.mark.parametrize(
    "matrix",
    [
        [[True, False, True], [False, True, True]],
        [[2**62, 1], [1, 2**62]],  # Python ints beyond int32
        [[2**70, 1], [1, 2**70]],  # beyond int64: read as float64, as SciPy does
        [[0.5, 1], [1, 0.25]],
    ],
)
def test_nested_lists_are_read_as_numpy_reads_them(matrix):
    row_ind, col_ind = graphopt.linear_sum_assignment(matrix)
    check_matching(matrix, row_ind, col_ind)
    assert total_of(matrix, row_ind, col_ind) == brute_force(matrix)


def test_arguments_are_taken_as_python_takes_them():
    assert graphopt.linear_sum_assignment(cost_matrix=[[1, 2], [2, 9]], maximize=True)[1].tolist() == [0, 1]
    assert graphopt.linear_sum_assignment([[1, 2], [2, 9]], "yes")[1].tolist() == [0, 1]
    assert graphopt.linear_sum_assignment([[1, 2], [2, 9]], maximize=0)[1].tolist() == [1, 0]
    for arguments, keywords in [
        ((), {}),
        (([[1]], False, 3), {}),
        (([[1]],), {"maximise": True}),
        (([[1]],), {"cost_matrix": [[1]]}),
    ]:
        with pytest.raises(TypeError):
            graphopt.linear_sum_assignment(*arguments, **keywords)


def test_solves_on_many_threads_at_once_agree_with_one_by_one():
    # large enough for the solves to run without the GIL, side by side
    generator = numpy.random.default_rng(4)
    matrices = [generator.random((120, 150 + 7 * k)) for k in range(8)]
    matrices += [generator.integers(-1000, 1000, (150, 90 + 11 * k)) for k in range(8)]
    expected = [graphopt.linear_sum_assignment(matrix) for matrix in matrices]
    results = [None] * len(matrices)

    def solve(index):
        for _ in range(3):
            results[index] = graphopt.linear_sum_assignment(matrices[index])

    threads = [threading.Thread(target=solve, args=(k,)) for k in range(len(matrices))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k, (row_ind, col_ind) in enumerate(results):
        assert row_ind.tolist() == expected[k][0].tolist(), k
        assert col_ind.tolist() == expected[k][1].tolist(), k


def test_a_library_without_the_assignment_exports_is_reported_on_every_call():
    # in a fresh interpreter, whose compiled module has not been bound yet:
    # the loader's error reaches the caller each time, and once the library
    # answers, the solve works
    code = """
        import graphopt
        from graphopt import _native
        real = _native.library

        class Old:
            def export(self, name):
                raise OSError(f"the graphopt library at old.so has no export {name}")

        _native.library = Old
        for _ in range(2):
            try:
                graphopt.linear_sum_assignment([[1.0, 2.0], [2.0, 1.0]])
            except OSError as error:
                print(error)
        _native.library = real
        print(graphopt.linear_sum_assignment([[1.0, 2.0], [2.0, 1.0]])[1].tolist())
    """
    process = subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=60, env=dict(os.environ)
    )
    assert process.returncode == 0, process.stderr
    assert process.stdout.splitlines() == [
        "the graphopt library at old.so has no export MinimumCostAssignment",
        "the graphopt library at old.so has no export MinimumCostAssignment",
        "[0, 1]",
    ]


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
        (numpy.zeros((2, 2, 2)), False, ValueError, "expected a matrix"),
        ([[math.nan, 1]], False, ValueError, "contains invalid numeric entries"),
        ([[-math.inf, 1]], False, ValueError, "contains invalid numeric entries"),
        ([[math.inf, 1]], True, ValueError, "contains invalid numeric entries"),
        ([[math.inf, math.inf], [1, 2]], False, ValueError, "cost matrix is infeasible"),
        ([[-math.inf, 2], [-math.inf, 1]], True, ValueError, "cost matrix is infeasible"),
        ([[math.inf], [math.inf], [math.inf]], False, ValueError, "cost matrix is infeasible"),
        (numpy.array([["a", "b"]]), False, TypeError, "Cannot cast array data"),
        (numpy.array([[1j, 2]]), False, TypeError, "Cannot cast array data"),
        (numpy.array([[1, 2]], dtype=numpy.longdouble), False, TypeError, "Cannot cast array data"),
        (numpy.array([[1, 2]], dtype=object), False, TypeError, "Cannot cast array data"),
    ],
)
def test_errors_are_scipys(matrix, maximize, error, message):
    with pytest.raises(error, match=message):
        graphopt.linear_sum_assignment(matrix, maximize=maximize)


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


# the CSR arrays the compiled module reads


def test_sparse_index_arrays_of_every_form(sparse):
    # the same 3 x 4 graph as CSR with int64 indices, with repeated entries
    # (which add up), with unsorted entries, and as CSC and COO
    dense = numpy.array([[4, 0, 7, 1], [0, 3, 0, 6], [2, 5, 0, 9]], dtype=numpy.int64)
    expected = graphopt.linear_sum_assignment(numpy.where(dense == 0, 10**6, dense))
    wide = sparse.csr_matrix(dense)
    wide.indices = wide.indices.astype(numpy.int64)
    wide.indptr = wide.indptr.astype(numpy.int64)
    repeated = sparse.csr_matrix(
        ([2, 2, 7, 1, 3, 6, 2, 5, 9], [0, 0, 2, 3, 1, 3, 0, 1, 3], [0, 4, 6, 9]), shape=(3, 4)
    )
    unsorted = sparse.csr_matrix(([1, 7, 4, 6, 3, 9, 5, 2], [3, 2, 0, 3, 1, 3, 1, 0], [0, 3, 5, 8]), shape=(3, 4))
    for graph in (wide, repeated, unsorted, sparse.csc_matrix(dense), sparse.coo_matrix(dense)):
        given = graph.copy()
        row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(graph)
        assert row_ind.tolist() == expected[0].tolist(), graph
        assert col_ind.tolist() == expected[1].tolist(), graph
        # the caller's matrix is left as it was
        assert (graph != given).nnz == 0 and graph.format == given.format


def test_sparse_index_beyond_the_shape_is_refused(sparse):
    # built without SciPy's full check: column 5 of a 2 x 3 matrix
    graph = sparse.csr_matrix(([1.0, 2.0, 3.0], [0, 5, 1], [0, 2, 3]), shape=(2, 3))
    with pytest.raises(ValueError, match="column"):
        graphopt.min_weight_full_bipartite_matching(graph)


def test_sparse_int64_weights_are_exact_against_brute_force(sparse):
    generator = random.Random(13)
    for trial in range(150):
        rows, columns = generator.randint(1, 5), generator.randint(1, 5)
        base = generator.choice([2**53, 2**62, -(2**62)])
        matrix = [
            [None if generator.random() < 0.3 else base + generator.randrange(1, 2**20) for _ in range(columns)]
            for _ in range(rows)
        ]
        maximize = generator.random() < 0.5
        entries = [(i, j, x) for i, row in enumerate(matrix) for j, x in enumerate(row) if x is not None]
        graph = sparse.csr_matrix(
            (
                numpy.array([x for _, _, x in entries], dtype=numpy.int64),
                ([i for i, _, _ in entries], [j for _, j, _ in entries]),
            ),
            shape=(rows, columns),
        )
        expected = brute_force(matrix, maximize)
        case = f"matrix={matrix!r}, maximize={maximize}"
        if expected is None:
            with pytest.raises(ValueError, match="no full matching exists"):
                graphopt.min_weight_full_bipartite_matching(graph, maximize=maximize)
            continue
        row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(graph, maximize=maximize)
        check_matching(matrix, row_ind, col_ind)
        assert total_of(matrix, row_ind, col_ind) == expected, case


@pytest.mark.parametrize("magnitude", [1e-300, 1.0, 1e300])
def test_sparse_floats_of_every_magnitude_agree_with_dense(sparse, magnitude):
    generator = numpy.random.default_rng(17)
    for trial in range(20):
        rows, columns = [(15, 15), (10, 25), (25, 10)][trial % 3]
        maximize = trial % 2 == 1
        costs = generator.uniform(0.5, 1.0, (rows, columns)) * magnitude
        if magnitude < 1e290 and trial % 4 == 0:
            costs[generator.random((rows, columns)) < 0.05] = 1e12 * magnitude
        present = generator.random((rows, columns)) < 0.5
        graph = sparse.csr_matrix(numpy.where(present, costs, 0.0))
        forbidden = -math.inf if maximize else math.inf
        dense = numpy.where(present, costs, forbidden)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            try:
                expected = graphopt.linear_sum_assignment(dense, maximize=maximize)
            except ValueError:
                with pytest.raises(ValueError, match="no full matching exists"):
                    graphopt.min_weight_full_bipartite_matching(graph, maximize=maximize)
                continue
            row_ind, col_ind = graphopt.min_weight_full_bipartite_matching(graph, maximize=maximize)
        total, size = matching_total(dense, row_ind, col_ind)
        dense_total, _ = matching_total(dense, *expected)
        assert abs(total - dense_total) <= 1e-12 * size, (trial, magnitude)
