// SPDX-License-Identifier: MIT
// The peer of the potential successors benchmark: the exact relation by a
// bit-parallel transitive closure.
#ifndef GRAPHOPT_BENCH_EXACT_SUCCESSORS_H
#define GRAPHOPT_BENCH_EXACT_SUCCESSORS_H

#include <cstdint>

namespace graphopt_bench {

// For acyclic n x n `constraints` (row-major, nonzero (i, j): i comes before
// j), writes 1 into successors[i * n + j] exactly when j may come directly
// after i in some order satisfying all constraints: j does not have to come
// before i, and no node has to come between them. Writes nothing else.
void ExactSuccessors(int32_t n, const int32_t* constraints,
                     int32_t* successors);

}  // namespace graphopt_bench

#endif  // GRAPHOPT_BENCH_EXACT_SUCCESSORS_H
