# SPDX-License-Identifier: MIT
"""Tests of the Python binding, run against the library named by
GRAPHOPT_LIBRARY (CTest sets it to the library just built)."""

import itertools
import os
import random
import shutil
import subprocess
import sys
import textwrap

import pytest

import graphopt
from graphopt import _native

INT32_MAX = 2**31 - 1
INT32_MIN = -(2**31)


def run_python(code, environ):
    """Runs `code` in a fresh interpreter (so the library is looked for
    anew) and returns its completed process."""
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)],
        env=environ,
        capture_output=True,
        text=True,
        timeout=60,
    )


def environment(**changes):
    environ = dict(os.environ)
    for key, value in changes.items():
        if value is None:
            environ.pop(key, None)
        else:
            environ[key] = value
    return environ


# finding the library


def test_loads_the_library_named_by_the_environment():
    library = graphopt.library()
    assert os.path.samefile(library.path, os.environ["GRAPHOPT_LIBRARY"])
    assert library.GetMagicNumber() == graphopt.MAGIC_NUMBER


def test_every_export_is_there_with_its_signature_set():
    library = graphopt.library()
    assert library.missing == []
    for name, (restype, argtypes) in _native.EXPORTS.items():
        function = getattr(library, name)
        assert function.restype is restype, name
        assert function.argtypes == argtypes, name


@pytest.mark.parametrize(
    "setting, expected_reason",
    [
        ("/nonexistent/libgraphopt.so.1", "no such file"),
        # a real shared library, but not this one
        (
            "libc.so.6" if sys.platform.startswith("linux") else "kernel32.dll",
            "not the graphopt library",
        ),
    ],
)
def test_a_wrong_setting_is_reported_with_the_path_tried(setting, expected_reason):
    process = run_python(
        """
        import graphopt
        try:
            graphopt.perfect_matching(1, [(0, 0, 5)])
        except graphopt.LibraryNotFoundError as error:
            print(error)
        else:
            print("loaded", graphopt.library().path)
        """,
        environment(GRAPHOPT_LIBRARY=setting),
    )
    assert process.returncode == 0, process.stderr
    assert "could not be loaded" in process.stdout, process.stdout
    assert setting in process.stdout and expected_reason in process.stdout, process.stdout
    # an explicit setting is the only place tried
    assert "beside the package" not in process.stdout, process.stdout


def test_a_directory_in_the_environment_is_searched_for_the_library(tmp_path):
    name = _native.library_file_names()[0]
    shutil.copy(os.environ["GRAPHOPT_LIBRARY"], tmp_path / name)
    process = run_python(
        "import graphopt; print(graphopt.library().path)",
        environment(GRAPHOPT_LIBRARY=str(tmp_path)),
    )
    assert process.returncode == 0, process.stderr
    assert process.stdout.strip() == str(tmp_path / name)


def test_finds_the_library_beside_the_package(tmp_path):
    package = tmp_path / "graphopt"
    shutil.copytree(os.path.dirname(graphopt.__file__), package,
                    ignore=shutil.ignore_patterns("__pycache__"))
    name = _native.library_file_names()[0]
    shutil.copy(os.environ["GRAPHOPT_LIBRARY"], package / name)
    process = run_python(
        "import graphopt; print(graphopt.library().path); "
        "print(graphopt.perfect_matching(1, [(0, 0, 5)]))",
        environment(GRAPHOPT_LIBRARY=None, PYTHONPATH=str(tmp_path)),
    )
    assert process.returncode == 0, process.stderr
    assert process.stdout.split() == [str(package / name), "[0]"]


def test_without_any_library_every_place_tried_is_listed(tmp_path):
    package = tmp_path / "graphopt"
    shutil.copytree(os.path.dirname(graphopt.__file__), package,
                    ignore=shutil.ignore_patterns("__pycache__"))
    process = run_python(
        """
        import graphopt
        try:
            graphopt.library()
        except graphopt.LibraryNotFoundError as error:
            print(error)
        """,
        environment(GRAPHOPT_LIBRARY=None, PYTHONPATH=str(tmp_path)),
    )
    assert process.returncode == 0, process.stderr
    message = process.stdout
    if "could not be loaded" not in message:
        pytest.skip(f"a graphopt library is installed on this system: {message}")
    for name in _native.library_file_names():
        assert str(package / name) in message, message
        assert f"{name} (system loader path)" in message, message


# perfect matching


# (n, edges, expected); every expected matching is the unique cheapest one
MATCHING_CASES = [
    (1, [(0, 0, 5)], [0]),
    (2, [(0, 1, 3), (1, 0, 4), (0, 0, 9)], [1, 0]),
    (3, [(0, 0, 1), (0, 1, 5), (1, 1, 1), (1, 2, 5), (2, 2, 1), (2, 0, 5)], [0, 1, 2]),
    # extreme costs are passed through unchanged
    (2, [(0, 0, INT32_MIN), (1, 1, INT32_MIN), (0, 1, INT32_MAX), (1, 0, INT32_MAX)], [0, 1]),
    # no perfect matching: right node 1 has no edge
    (2, [(0, 0, 1), (1, 0, 1)], None),
    (0, [], None),
    (3, [], None),
]


@pytest.mark.parametrize("n, edges, expected", MATCHING_CASES)
def test_perfect_matching(n, edges, expected):
    assert graphopt.perfect_matching(n, edges) == expected, f"n={n}, edges={edges!r}"


def test_edges_may_be_any_sequence_of_triples():
    expected = [1, 0]
    triples = [(0, 1, 3), (1, 0, 4), (0, 0, 9)]
    assert graphopt.perfect_matching(2, [list(t) for t in triples]) == expected
    assert graphopt.perfect_matching(2, tuple(triples)) == expected
    assert graphopt.perfect_matching(2, (t for t in triples)) == expected


def brute_force_cost(n, edges):
    cost = {}
    for left, right, c in edges:
        if 0 <= left < n and 0 <= right < n:
            cost[left, right] = min(c, cost.get((left, right), c))
    totals = [
        sum(cost[i, p[i]] for i in range(n))
        for p in itertools.permutations(range(n))
        if all((i, p[i]) in cost for i in range(n))
    ]
    return min(totals) if totals else None


def test_random_matchings_are_cheapest_and_agree_across_input_forms():
    numpy = pytest.importorskip("numpy")
    generator = random.Random(7)
    for _ in range(200):
        n = generator.randint(1, 5)
        edges = [
            (generator.randint(-1, n), generator.randint(-1, n), generator.randint(-20, 20))
            for _ in range(generator.randint(0, 3 * n))
        ]
        case = f"n={n}, edges={edges!r}"
        result = graphopt.perfect_matching(n, edges)
        best = brute_force_cost(n, edges)
        if best is None:
            assert result is None, case
        else:
            assert result is not None, case
            cost = {}
            for left, right, c in edges:
                if 0 <= left < n and 0 <= right < n:
                    cost[left, right] = min(c, cost.get((left, right), c))
            assert sum(cost[i, result[i]] for i in range(n)) == best, case
        if n == 3 and len(edges) == 3:
            continue  # a 3 x 3 array for n = 3 could be a cost matrix: refused
        for dtype in (numpy.int32, numpy.int64, numpy.int16):
            array = numpy.array(edges, dtype=dtype).reshape(-1, 3)
            assert graphopt.perfect_matching(n, array) == result, f"{case}, {dtype}"
        # a view with strides of its own
        wide = numpy.zeros((len(edges), 5), dtype=numpy.int64)
        wide[:, ::2] = numpy.array(edges, dtype=numpy.int64).reshape(-1, 3)
        assert graphopt.perfect_matching(n, wide[:, ::2]) == result, case
        assert graphopt.perfect_matching(n, numpy.asfortranarray(wide[:, ::2])) == result, case


# checks before any call


@pytest.fixture
def no_library(monkeypatch):
    """Makes any use of the library fail the test."""

    def fail():
        raise AssertionError("the library was called")

    monkeypatch.setattr(_native, "library", fail)


BAD_EDGES = [
    ("a value above int32", 2, [(0, 0, INT32_MAX + 1)], ValueError),
    ("a value below int32", 2, [(0, INT32_MIN - 1, 0)], ValueError),
    ("a pair", 2, [(0, 0)], ValueError),
    ("a quadruple", 2, [(0, 0, 1, 2)], ValueError),
    ("a number for an edge", 2, [5], ValueError),
    ("a string of three characters", 2, ["abc"], ValueError),
    ("a float cost", 2, [(0, 0, 1.5)], TypeError),
    ("a negative n", -1, [], ValueError),
    ("n above int32", INT32_MAX + 1, [], ValueError),
    ("a float n", 2.0, [], TypeError),
]


@pytest.mark.parametrize("function", [graphopt.perfect_matching, graphopt.hamiltonian_path])
@pytest.mark.parametrize("what, n, edges, error", BAD_EDGES, ids=[c[0] for c in BAD_EDGES])
def test_bad_edges_are_refused_before_the_call(no_library, function, what, n, edges, error):
    with pytest.raises(error):
        function(n, edges)


@pytest.mark.parametrize("function", [graphopt.perfect_matching, graphopt.hamiltonian_path])
def test_bad_edge_arrays_are_refused_before_the_call(no_library, function):
    numpy = pytest.importorskip("numpy")
    for array, error in [
        (numpy.zeros((4, 2), dtype=numpy.int32), ValueError),
        (numpy.zeros((3, 3, 3), dtype=numpy.int32), ValueError),
        (numpy.zeros(3, dtype=numpy.int32), ValueError),
        (numpy.array([[0, 0, INT32_MAX + 1]], dtype=numpy.int64), ValueError),
        (numpy.array([[0, 0, 2**63 - 1]], dtype=numpy.uint64), ValueError),
        (numpy.array([[0, 0, INT32_MIN - 1]], dtype=numpy.int64), ValueError),
        (numpy.array([[0, 0, 1]], dtype=object) * (INT32_MAX + 1), ValueError),
        (numpy.zeros((2, 3), dtype=numpy.float64), TypeError),
    ]:
        with pytest.raises(error):
            function(2, array)


def test_object_arrays_of_integers_are_accepted():
    numpy = pytest.importorskip("numpy")
    edges = numpy.array([(0, 1, 3), (1, 0, 4), (0, 0, 9)], dtype=object)
    assert graphopt.perfect_matching(2, edges) == [1, 0]


# Hamiltonian path


def test_hamiltonian_path_and_its_order():
    # 0 -> 1 -> 2 -> 3 costs 3; every other path ending at node 3 costs more
    edges = [(0, 1, 1), (1, 2, 1), (2, 3, 1), (3, 0, 0), (0, 2, 5), (1, 0, 5), (2, 1, 5)]
    successors = graphopt.hamiltonian_path(4, edges)
    assert successors == [1, 2, 3, 0], f"edges={edges!r}"
    assert graphopt.path_order(successors) == [0, 1, 2, 3]


@pytest.mark.parametrize(
    "n, edges",
    [
        (0, []),
        (1, [(0, 0, 1)]),  # a single node only has the link to itself
        (3, [(0, 1, 1), (1, 2, 1), (2, 1, 1)]),  # nothing enters node 0
    ],
)
def test_hamiltonian_path_without_a_solution(n, edges):
    assert graphopt.hamiltonian_path(n, edges) is None


def test_hamiltonian_path_takes_arrays():
    numpy = pytest.importorskip("numpy")
    edges = numpy.array([(0, 1, 1), (1, 2, 1), (2, 0, 0)], dtype=numpy.int64)
    assert graphopt.path_order(graphopt.hamiltonian_path(3, edges)) == [0, 1, 2]


def test_random_hamiltonian_paths_are_valid_and_agree_across_input_forms():
    numpy = pytest.importorskip("numpy")
    generator = random.Random(11)
    for _ in range(200):
        n = generator.randint(1, 6)
        edges = [
            (generator.randrange(n), generator.randrange(n), generator.randint(-9, 9))
            for _ in range(generator.randint(0, n * n))
        ]
        case = f"n={n}, edges={edges!r}"
        successors = graphopt.hamiltonian_path(n, edges)
        array = numpy.array(edges, dtype=numpy.int64).reshape(-1, 3)
        assert graphopt.hamiltonian_path(n, array) == successors, case
        if successors is None:
            continue
        assert sorted(successors) == list(range(n)), case
        usable = {(i, j) for i, j, _ in edges if i != j}
        assert all((i, successors[i]) in usable for i in range(n)), case


# path order


@pytest.mark.parametrize(
    "successors, expected",
    [
        ([], []),
        ([0], [0]),
        ([1, 2, 0], [0, 1, 2]),
        ([2, 0, 1], [1, 0, 2]),
        ([3, 0, 1, 2], [2, 1, 0, 3]),
    ],
)
def test_path_order(successors, expected):
    assert graphopt.path_order(successors) == expected


@pytest.mark.parametrize(
    "successors, message",
    [
        ([1, 0, 3, 2], "several cycles"),  # 0 <-> 1 and 2 <-> 3
        ([0, 2, 1], "several cycles"),  # 0 alone, 1 <-> 2
        ([1, 1, 0], "more than one node"),
        ([1, 3, 0], "not a node"),
        ([-1, 0], "not a node"),
    ],
)
def test_path_order_refuses_what_is_not_one_cycle(successors, message):
    with pytest.raises(ValueError, match=message):
        graphopt.path_order(successors)


# potential successors


def chain_constraints(n):
    """0 before 1 before ... before n-1: the only order is 0, 1, ..., n-1."""
    return [[1 if j == i + 1 else 0 for j in range(n)] for i in range(n)]


def test_potential_successors_of_a_chain():
    assert graphopt.potential_successors(chain_constraints(4)) == [(0, 1), (1, 2), (2, 3)]


def test_potential_successors_without_constraints_are_all_other_nodes():
    pairs = graphopt.potential_successors([[0] * 3 for _ in range(3)])
    assert pairs == [(i, j) for i in range(3) for j in range(3) if i != j]


def test_potential_successors_keep_every_possible_successor():
    # node 0 before node 2 only: the orders are 012, 021 and 102
    pairs = set(graphopt.potential_successors([[0, 0, 5], [0, 0, 0], [0, 0, 0]]))
    assert {(0, 1), (1, 2), (0, 2), (2, 1), (1, 0)} <= pairs
    assert (2, 0) not in pairs  # 2 must come after 0


def test_random_potential_successors_keep_every_possible_successor():
    numpy = pytest.importorskip("numpy")
    generator = random.Random(13)
    for _ in range(100):
        n = generator.randint(1, 6)
        # acyclic: constraints only go from a lower to a higher rank
        rank = list(range(n))
        generator.shuffle(rank)
        matrix = [
            [int(rank[i] < rank[j] and generator.random() < 0.3) for j in range(n)]
            for i in range(n)
        ]
        case = f"constraints={matrix!r}"
        pairs = graphopt.potential_successors(matrix)
        assert graphopt.potential_successors(numpy.array(matrix, dtype=bool)) == pairs, case
        possible = set()
        must_precede = set()
        for order in itertools.permutations(range(n)):
            position = {node: index for index, node in enumerate(order)}
            if all(position[i] < position[j] for i in range(n) for j in range(n) if matrix[i][j]):
                possible.update(zip(order, order[1:]))
        for i in range(n):
            for j in range(n):
                if matrix[i][j]:
                    must_precede.add((i, j))
        assert possible <= set(pairs), case
        assert not {(j, i) for i, j in must_precede} & set(pairs), case


def test_potential_successors_take_arrays():
    numpy = pytest.importorskip("numpy")
    expected = [(0, 1), (1, 2), (2, 3)]
    matrix = numpy.array(chain_constraints(4))
    assert graphopt.potential_successors(matrix) == expected
    assert graphopt.potential_successors(matrix.astype(bool)) == expected
    assert graphopt.potential_successors(matrix.astype(numpy.int8) * 7) == expected
    # column-major and strided matrices are read as matrices, row by row
    assert graphopt.potential_successors(numpy.asfortranarray(matrix)) == expected
    wide = numpy.zeros((4, 8), dtype=numpy.int64)
    wide[:, ::2] = matrix
    assert graphopt.potential_successors(wide[:, ::2]) == expected
    assert graphopt.potential_successors(numpy.zeros((0, 0), dtype=numpy.int32)) == []


def test_potential_successors_of_no_nodes():
    assert graphopt.potential_successors([]) == []


@pytest.mark.parametrize(
    "constraints, error",
    [
        ([[0, 1], [0]], ValueError),  # ragged
        ([[0, 1, 0], [0, 0, 1]], ValueError),  # 2 x 3
        ([[0, INT32_MAX + 1], [0, 0]], ValueError),
        ([[0, 0.5], [0, 0]], TypeError),
        ([1, 2], ValueError),  # a vector
    ],
)
def test_bad_constraints_are_refused_before_the_call(no_library, constraints, error):
    with pytest.raises(error):
        graphopt.potential_successors(constraints)


def test_bad_constraint_arrays_are_refused_before_the_call(no_library):
    numpy = pytest.importorskip("numpy")
    for array, error in [
        (numpy.zeros((2, 3), dtype=numpy.int32), ValueError),
        (numpy.zeros(4, dtype=numpy.int32), ValueError),
        (numpy.array([[0, 2**40], [0, 0]], dtype=numpy.int64), ValueError),
        (numpy.zeros((2, 2), dtype=numpy.float32), TypeError),
    ]:
        with pytest.raises(error):
            graphopt.potential_successors(array)


def test_a_matrix_with_more_rows_than_int32_is_refused(no_library):
    class HugeMatrix:
        """2^31 rows, more than n can count, that must not even be read."""

        def __len__(self):
            return 2**31

        def __iter__(self):
            raise AssertionError("the rows were read")

    with pytest.raises(ValueError, match="more nodes than int32"):
        graphopt.potential_successors(HugeMatrix())


# path improvement and sequencing


def order_cost(order, cost):
    """The cost of a path order with the link back to its first node."""
    return sum(cost[order[k]][order[(k + 1) % len(order)]] for k in range(len(order)))


def keeps(order, precedences):
    position = {node: k for k, node in enumerate(order)}
    return all(position[before] < position[after] for before, after in precedences)


def test_the_default_effort_is_the_header_s():
    header = os.path.join(os.path.dirname(__file__), "..", "..", "include", "graphopt.h")
    with open(header, encoding="utf-8") as file:
        text = file.read()
    assert f"#define GRAPHOPT_DEFAULT_EFFORT ((int32_t){graphopt.DEFAULT_EFFORT})" in text


FOUR_NODES = [(0, 2, 2), (1, 0, 3), (1, 3, 1), (2, 0, 3), (2, 1, 0), (2, 3, 2), (3, 1, 4)]


@pytest.mark.parametrize(
    "start",
    [[2, 0, 3, 1], [2, 3, 0, 1], [0, 0, 0, 0], None],
    ids=["the path", "two cycles", "no permutation", "None"],
)
def test_improve_path_finds_the_only_path_from_any_start(start):
    # the four-node run has one path only: 1, 0, 2, 3
    assert graphopt.improve_path(4, FOUR_NODES, start) == [2, 0, 3, 1]


def test_improve_path_keeps_precedences():
    # a square in both directions; with node 3 last the paths are 0 1 2 3
    # and 2 1 0 3, and the precedence (2, 0) leaves the second
    square = [(0, 1, 1), (1, 2, 1), (2, 3, 1), (3, 0, 1), (1, 0, 1), (2, 1, 1), (3, 2, 1), (0, 3, 1)]
    successors = graphopt.improve_path(4, square, [1, 2, 3, 0], precedences=[(2, 0)], effort=0)
    assert graphopt.path_order(successors) == [2, 1, 0, 3]


@pytest.mark.parametrize(
    "n, edges, precedences",
    [
        (0, [], None),
        (1, [(0, 0, 1)], None),
        (4, [(0, 1, 1), (1, 0, 1), (2, 3, 1), (3, 2, 1)], None),  # two 2-cycles only
        (3, [(0, 1, 1), (1, 2, 1), (2, 0, 0)], [(1, 0)]),  # the only cycle breaks it
        (3, [(0, 1, 1), (1, 2, 1), (2, 0, 0)], [(0, 1), (1, 0)]),  # cyclic precedences
        (3, [(0, 1, 1), (1, 2, 1), (2, 0, 0)], [(2, 0)]),  # the last node first
    ],
)
def test_improve_path_without_a_solution(n, edges, precedences):
    assert graphopt.improve_path(n, edges, [0] * n, precedences) is None


def test_random_improved_paths_are_valid_and_never_worse():
    generator = random.Random(12)
    for _ in range(60):
        n = generator.randint(2, 7)
        cost = [[generator.randint(-5, 50) for _ in range(n)] for _ in range(n)]
        edges = [(i, j, cost[i][j]) for i in range(n) for j in range(n) if i != j]
        order = list(range(n - 1))
        generator.shuffle(order)
        order.append(n - 1)
        precedences = [
            (order[a], order[b]) for a in range(n) for b in range(a + 1, n) if generator.random() < 0.2
        ]
        start = [0] * n
        for k in range(n):
            start[order[k]] = order[(k + 1) % n]
        successors = graphopt.improve_path(n, edges, start, precedences, effort=2)
        assert successors is not None, (n, edges, precedences)
        improved = graphopt.path_order(successors)
        assert keeps(improved, precedences), (n, edges, precedences, successors)
        assert order_cost(improved, cost) <= order_cost(order, cost), (n, edges, precedences)
        # the optimum over all orders bounds it from below
        best = min(
            order_cost(list(p) + [n - 1], cost)
            for p in itertools.permutations(range(n - 1))
            if keeps(list(p) + [n - 1], precedences)
        )
        assert order_cost(improved, cost) >= best
        assert graphopt.improve_path(n, edges, start, precedences, effort=2) == successors


def test_improve_path_takes_arrays():
    numpy = pytest.importorskip("numpy")
    edges = numpy.array(FOUR_NODES, dtype=numpy.int64)
    precedences = numpy.array([(1, 0)], dtype=numpy.int32)
    assert graphopt.improve_path(4, edges, numpy.array([2, 0, 3, 1]), precedences) == [2, 0, 3, 1]


BAD_IMPROVEMENTS = [
    ("a precedence beyond the last node", dict(precedences=[(0, 4)]), ValueError),
    ("a negative node in a precedence", dict(precedences=[(-1, 2)]), ValueError),
    ("a precedence naming one node twice", dict(precedences=[(1, 1)]), ValueError),
    ("a triple for a precedence", dict(precedences=[(0, 1, 2)]), ValueError),
    ("a float in a precedence", dict(precedences=[(0.0, 1)]), TypeError),
    ("a negative effort", dict(effort=-1), ValueError),
    ("an effort above int32", dict(effort=INT32_MAX + 1), ValueError),
    ("a bool effort", dict(effort=True), TypeError),
    ("too few successors", dict(successors=[0, 1]), ValueError),
    ("a successor above int32", dict(successors=[INT32_MAX + 1, 0, 0, 0]), ValueError),
]


@pytest.mark.parametrize("what, change, error", BAD_IMPROVEMENTS, ids=[c[0] for c in BAD_IMPROVEMENTS])
def test_bad_improvements_are_refused_before_the_call(no_library, what, change, error):
    arguments = dict(n=4, edges=FOUR_NODES, successors=[2, 0, 3, 1])
    arguments.update(change)
    with pytest.raises(error):
        graphopt.improve_path(**arguments)


def test_sequence_of_a_small_sop():
    # node 0 starts, node 4 ends, node 1 must come before node 2; the link
    # from node 4 back to node 0 costs nothing
    cost = [
        [0, 1, 9, 4, None],
        [None, 0, 1, 1, 2],
        [None, None, 0, 8, 5],
        [None, 7, 1, 0, 3],
        [0, None, None, None, 0],
    ]
    precedences = [(0, 1), (0, 2), (1, 2), (0, 3), (0, 4), (1, 4), (2, 4), (3, 4)]
    assert graphopt.sequence(cost, precedences) == [0, 1, 3, 2, 4]


def test_random_sequences_keep_their_precedences():
    generator = random.Random(34)
    for _ in range(40):
        n = generator.randint(2, 7)
        cost = [[generator.randint(0, 99) for _ in range(n)] for _ in range(n)]
        hidden = list(range(n - 1))
        generator.shuffle(hidden)
        hidden.append(n - 1)
        precedences = [
            (hidden[a], hidden[b]) for a in range(n) for b in range(a + 1, n) if generator.random() < 0.3
        ]
        order = graphopt.sequence(cost, precedences)
        assert order is not None and order[-1] == n - 1, (cost, precedences)
        assert sorted(order) == list(range(n))
        assert keeps(order, precedences), (cost, precedences, order)


def test_sequence_takes_arrays_and_refuses_bad_matrices():
    numpy = pytest.importorskip("numpy")
    cost = numpy.array([[0, 1, 5], [5, 0, 1], [0, 0, 0]], dtype=numpy.int64)
    assert graphopt.sequence(cost) == [0, 1, 2]
    with pytest.raises(ValueError):
        graphopt.sequence(numpy.zeros((2, 3), dtype=numpy.int32))
    with pytest.raises(ValueError):
        graphopt.sequence([[0, 1], [1]])
    with pytest.raises(ValueError):
        graphopt.sequence([[0, 1], [1, 0]], precedences=[(0, 2)])


@pytest.mark.parametrize("cost, expected", [([], []), ([[0]], [0]), ([[7]], [0]), ([[None]], [0])])
def test_sequence_of_no_node_or_one(cost, expected):
    # one job is its own order (it once came back as None)
    assert graphopt.sequence(cost) == expected
    assert graphopt.sequence(cost, precedences=[]) == expected


def test_sequence_without_an_order():
    # only 0 -> 1 -> 2 -> 0 exists, and 1 cannot come before 0
    assert graphopt.sequence([[0, 1, None], [None, 0, 1], [0, None, 0]], [(1, 0)]) is None
