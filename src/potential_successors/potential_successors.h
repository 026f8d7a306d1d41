// SPDX-License-Identifier: MIT
// Potential direct successors under precedence constraints.
#ifndef GRAPHOPT_POTENTIAL_SUCCESSORS_H
#define GRAPHOPT_POTENTIAL_SUCCESSORS_H

#include <cstdint>

namespace graphopt {

// Marks the potential direct successors of every node. `constraints` holds
// n x n int32, row-major: a nonzero entry (i, j) says that node i comes
// somewhere before node j. For every marked pair (i, j), writes the value 1
// into successors[i * n + j] and writes nothing else. For acyclic constraints
// every pair (i, j) such that j may come directly after i in some order that
// satisfies all constraints is marked.
//
// Writes nothing when n <= 0. Throws std::bad_alloc or std::length_error when
// memory runs out, always before the first mark is written. Extra memory is at
// most that of the n x n output.
void IdentifyPotentialSuccessors(int32_t n, const int32_t* constraints,
                                 int32_t* successors);

}  // namespace graphopt

#endif  // GRAPHOPT_POTENTIAL_SUCCESSORS_H
