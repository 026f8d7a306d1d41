#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Each seed is a byte string in the layout that the target's decoder reads
(fuzz_support.h for the two graph targets, potential_successors_fuzz.cpp for
the matrix target). Run it again after changing a layout; libFuzzer adds what
it finds on top of these.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent


def small(cost):
    """Cost tag of a cost in -32 .. 31."""
    assert -32 <= cost <= 31
    return bytes([((cost + 32) << 2) | 0])


def extreme(index):
    return bytes([(index << 2) | 2])


def raw(cost):
    return bytes([3]) + struct.pack("<i", cost)


def graph(shape, n, seed, edges=()):
    """edges: (left code, right code, cost tag bytes)."""
    data = bytes([shape, n]) + struct.pack("<I", seed)
    for left, right, tag in edges:
        data += bytes([left, right]) + tag
    return data


def graph_seeds():
    none, permutation, complete, sparse = 0, 1, 2, 3
    ties, moderate, full, extremes = 0, 1 << 2, 2 << 2, 3 << 2
    large, shuffled = 4 << 4, 0x80
    yield "one_edge", graph(none, 1, 0, [(0, 0, small(5))])
    yield "three_nodes_one_search", graph(none, 3, 0, [
        (0, 1, small(5)), (1, 0, small(7)), (1, 1, small(1)),
        (1, 2, small(4)), (2, 0, small(9)), (2, 1, small(2))])
    yield "two_left_nodes_share_one_right_node", graph(none, 3, 0, [
        (0, 0, small(1)), (1, 0, small(1)), (2, 0, small(1)),
        (2, 1, small(1)), (2, 2, small(1))])
    yield "two_cycle", graph(none, 2, 0, [(0, 1, small(1)), (1, 0, small(1))])
    yield "self_edges_and_duplicates", graph(none, 3, 0, [
        (0, 0, small(-3)), (0, 1, small(4)), (0, 1, small(2)),
        (1, 2, small(0)), (2, 0, small(7)), (2, 0, small(7)), (1, 1, small(1))])
    yield "endpoints_out_of_range", graph(none, 4, 0, [
        (240, 1, small(1)), (1, 241, small(1)), (242, 2, small(1)),
        (243, 3, small(1)), (244, 0, small(1)), (0, 1, small(2)),
        (1, 2, small(2)), (2, 3, small(2)), (3, 0, small(2))])
    yield "int32_ends", graph(none, 3, 0, [
        (0, 0, raw(-2**31)), (0, 1, raw(2**31 - 1)), (1, 0, raw(2**31 - 1)),
        (1, 1, raw(-2**31)), (1, 2, extreme(8)), (2, 1, extreme(0)),
        (2, 2, extreme(7)), (2, 0, extreme(1))])
    yield "complete_ties_12", graph(complete | ties, 12, 7)
    yield "complete_full_range_30", graph(complete | full, 30, 11)
    yield "complete_extremes_20", graph(complete | extremes, 20, 3)
    yield "planted_extremes_48", graph(permutation | extremes | shuffled, 48, 5,
                                       [(k, (k * 7) % 48, extreme(k % 9))
                                        for k in range(48)])
    yield "planted_moderate_40", graph(permutation | moderate, 40, 9)
    yield "sparse_moderate_40", graph(sparse | moderate | shuffled, 40, 13)
    yield "sparse_ties_48", graph(sparse | ties, 48, 17)
    yield "large_planted_160", graph(permutation | moderate | large, 160, 23)
    yield "large_sparse_ties_150", graph(sparse | ties | large, 150, 29)
    yield "large_sparse_full_range_120", graph(
        sparse | full | large | shuffled, 120, 31)
    yield "negative_n", graph(5 << 4, 3, 1, [(0, 0, small(1))])
    yield "huge_n_complete", graph((3 << 4) | complete, 48, 2)
    yield "huge_n_few_edges", graph(3 << 4, 4, 3, [(0, 1, small(1)),
                                                  (1, 0, small(1))])
    yield "negative_edge_count", graph((6 << 4) | permutation, 3, 2)
    yield "no_edges_null_pointer", graph((7 << 4) | complete, 5, 0)


def matrix(shape, n, density, seed, bits=b""):
    return bytes([shape, n, density]) + struct.pack("<I", seed) + bits


def bit_rows(n, pairs):
    """Explicit fill: one bit per entry, row-major, least significant first."""
    cells = [0] * (n * n)
    for i, j in pairs:
        cells[i * n + j] = 1
    data = bytearray()
    for start in range(0, len(cells), 8):
        byte = 0
        for offset, cell in enumerate(cells[start:start + 8]):
            byte |= cell << offset
        data.append(byte)
    return bytes(data)


def matrix_seeds():
    anything, identity, reversed_, shuffled = 0, 1, 2, 3
    explicit, random, path, every_column = 0, 1 << 2, 2 << 2, 3 << 2
    ones, minus_ones, mixed = 0, 1 << 4, 2 << 4
    sentinel = 0x40
    yield "no_constraint_3", matrix(identity | explicit, 3, 0, 0, bit_rows(3, []))
    yield "chain_3", matrix(identity | explicit, 3, 0, 0,
                            bit_rows(3, [(0, 1), (1, 2), (0, 2)]))
    yield "chain_with_detour_3", matrix(identity | explicit, 3, 0, 0,
                                        bit_rows(3, [(0, 1), (0, 2), (2, 1)]))
    yield "two_branches_5", matrix(identity | explicit | minus_ones, 5, 0, 0,
                                   bit_rows(5, [(0, 1), (0, 2), (2, 3), (2, 4)]))
    yield "join_4", matrix(identity | explicit | sentinel, 4, 0, 0,
                           bit_rows(4, [(0, 2), (1, 2), (2, 3)]))
    yield "self_loop", matrix(anything | explicit, 3, 0, 0,
                              bit_rows(3, [(1, 1), (0, 2)]))
    yield "two_cycle", matrix(anything | explicit | mixed, 4, 0, 0,
                              bit_rows(4, [(0, 1), (1, 0), (2, 3)]))
    yield "every_column_nonzero", matrix(shuffled | every_column, 12, 40, 21)
    yield "random_dense_40", matrix(shuffled | random | mixed, 40, 128, 5)
    yield "random_sparse_40", matrix(reversed_ | random | sentinel, 40, 12, 6)
    yield "long_paths_40", matrix(shuffled | path, 40, 200, 8)
    yield "cyclic_random_20", matrix(anything | random, 20, 30, 9)
    yield "negative_n", matrix(0x80, 5, 0, 1)
    yield "large_random_128", matrix(0x80 | shuffled, 128, 9, 41)
    yield "large_random_sentinel_100", matrix(0x80 | identity | sentinel, 100,
                                              33, 43)


def main():
    targets = {
        "perfect_matching": graph_seeds,
        "hamiltonian_path": graph_seeds,
        "potential_successors": matrix_seeds,
    }
    for target, seeds in targets.items():
        folder = HERE / "corpus" / target
        folder.mkdir(parents=True, exist_ok=True)
        for name, data in seeds():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
